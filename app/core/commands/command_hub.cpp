/*
 * Routes commands from the main window's entry points through the undo manager and turns each
 * command's flags word into effects on the main window. Every entry point except record first asks
 * may_run, then runs the manager call inside release_on_failure. The before and after hooks that
 * watch registers push and pop a pending_t record, so nested commands pair up last in, first out.
 * When a manager call throws, the records pushed during it are released.
 */
#include "app/core/commands/command_hub.h"

#include "app/core/commands/command_flags.h"
#include "app/core/commands/i_command.h"

#include <algorithm>
#include <utility>

namespace app {

int command_flags_of(const plexo::iptr<command::i_command_t>& command)
{
    // Without an app side the query gives null, and -1 keeps that case apart from a flags word of
    // 0.
    const auto app_side = command ? plexo::iptr<i_command_t>::query(command, iid_command) : plexo::iptr<i_command_t>();
    return app_side ? app_side->get_flags() : -1;
}

command_hub_t::command_hub_t(command_effects_t& effects) : effects(effects) {}

void command_hub_t::watch(const plexo::iptr<command::i_command_manager_t>& manager)
{
    // The hooks capture this, so the hub must stay alive as long as the manager can run them.
    manager->add_before_any([this](const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>&) {
        on_command_starting(command);
    });
    manager->add_after_any([this](const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>&) {
        on_command_done(command);
    });
}

template <class Run>
void command_hub_t::release_on_failure(const Run& run)
{
    // Records already open belong to outer commands; only those pushed during this run are
    // released here.
    const std::size_t depth = pending.size();
    try {
        run();
    } catch (...) {
        // The failed command's after hook never ran: give back what its before hook took.
        // The renderer goes on as it was before the lock; a failed command asks no resume.
        while (pending.size() > depth) {
            const pending_t taken = pending.back();
            pending.pop_back();
            if (taken.locked)
                effects.unlock_renderer(false, false);
            if (taken.busy)
                effects.end_busy_cursor();
        }
        throw;
    }
}

bool command_hub_t::may_run(const plexo::iptr<command::i_command_t>& command)
{
    const int flags = command_flags_of(command);
    // The question is asked only for commands with the restart render bit: 0x1200 runs at once,
    // 0x1231 asks first, and a command with no app side (-1) never asks.
    return flags < 0 || !(flags & flag_restart_render) || effects.confirm_render_restart(flags);
}

bool command_hub_t::execute_and_record(const plexo::iptr<command::i_command_manager_t>& manager,
                                       const plexo::iptr<command::i_command_t>& command)
{
    if (!may_run(command)) {
        // A refused execute_and_record refreshes the editor at once, while a refused execute only
        // queues an editor update.
        effects.refresh_editor_now();
        return false;
    }
    release_on_failure([&] { manager->execute_and_record(command, plexo::iptr<plexo::i_context_t>()); });
    return true;
}

bool command_hub_t::execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<command::i_command_t>& command)
{
    if (!may_run(command)) {
        effects.update_editor_controls();
        return false;
    }
    release_on_failure([&] { manager->execute(command, plexo::iptr<plexo::i_context_t>()); });
    return true;
}

void command_hub_t::record(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<command::i_command_t>& command)
{
    manager->record(command, plexo::iptr<plexo::i_context_t>());
}

bool command_hub_t::undo(const plexo::iptr<command::i_command_manager_t>& manager)
{
    const auto top = manager->peek_undo();
    // With nothing to undo, false is returned without asking the question.
    if (!top || !may_run(top))
        return false;
    release_on_failure([&] { manager->undo(); });
    return true;
}

bool command_hub_t::redo(const plexo::iptr<command::i_command_manager_t>& manager)
{
    const auto top = manager->peek_redo();
    if (!top || !may_run(top))
        return false;
    release_on_failure([&] { manager->redo(); });
    return true;
}

void command_hub_t::on_command_starting(const plexo::iptr<command::i_command_t>& command)
{
    // A command without an app side (-1) becomes 0 here, so its hooks take nothing and trigger no
    // effects.
    const int flags = std::max(command_flags_of(command), 0);
    pending_t taken{false, false};
    // Recorded as taken before each call, so that a throwing lock or cursor still leaves
    // the record consistent with what the after hook would release.
    pending.push_back(taken);
    if (flags & flag_restart_render) {
        effects.lock_renderer();
        pending.back().locked = true;
    }
    if (flags & flag_busy_cursor) {
        effects.begin_busy_cursor();
        pending.back().busy = true;
    }
}

void command_hub_t::on_command_done(const plexo::iptr<command::i_command_t>& command)
{
    // This command's before hook is the latest one still open. Its record goes now, so the
    // busy cursor it took is given back here whatever the effects below throw (an unlock
    // among them), and never a second time by the entry point.
    if (!pending.empty())
        pending.pop_back();
    const int flags = std::max(command_flags_of(command), 0);
    // The busy cursor is ended when this object leaves scope, even if an effect below throws;
    // std::exchange makes sure it is ended only once.
    struct busy_release_t {
        command_effects_t& effects;
        bool busy;
        void end()
        {
            if (std::exchange(busy, false))
                effects.end_busy_cursor();
        }
        ~busy_release_t() { end(); }
    } busy{effects, (flags & flag_busy_cursor) != 0};
    if (flags & flag_mask_dirty)
        effects.mark_mask_dirty();
    if (flags & flag_fit_camera)
        effects.fit_camera();
    // The renderer is unlocked with progress and resume exactly as the flags word asks.
    if (flags & flag_restart_render)
        effects.unlock_renderer(flags & flag_unlock_progress, flags & flag_resume_render);
    // The resume bit also updates the toolbar.
    if (flags & flag_resume_render)
        effects.update_toolbar();
    if (flags & flag_update_mask)
        effects.update_selection_mask();
    if (flags & flag_update_editor)
        effects.update_editor_controls();
    if (flags & flag_update_selection_manager)
        effects.update_selection_manager_controls();
    if (flags & flag_update_outliner)
        effects.update_outliner_controls();
    if (flags & flag_update_outliner_selection)
        effects.update_outliner_data();
    if (flags & flag_update_scroll_bars)
        effects.update_scroll_bars();
    // The busy cursor ends before the modified flag and the title change, so the destructor then
    // has nothing left to do.
    busy.end();
    // The title is updated only when the project first becomes modified, not after every command.
    if (!effects.is_modified()) {
        effects.set_modified();
        effects.update_title();
    }
    // The asset manager is notified after every command that reaches this hook.
    effects.notify_asset_manager();
}

} // namespace app
