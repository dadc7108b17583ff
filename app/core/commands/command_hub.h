#pragma once

// The three entry points through which every window hands its commands to the main
// window, Undo and Redo, and the two hooks the command manager runs around every
// execution, undo and redo. The hooks turn a command's flags word (command_flags.h) into
// renderer lock, unlock and resume, view refreshes and the busy cursor; the main window
// acts on them through command_effects_t.
//
// A command that throws after its before hook still gets its renderer lock and busy cursor
// back: the entry point releases what the before hook took and lets the exception go on.

#include "undo/interfaces.h"

#include <vector>

namespace app {

// What the hooks ask of the main window. Everything runs on the GUI thread.
struct command_effects_t {
    virtual ~command_effects_t() = default;

    // The long-render question for a command with these flags; true means go on.
    virtual bool confirm_render_restart(int flags) = 0;

    virtual void lock_renderer() = 0;
    virtual void unlock_renderer(bool show_progress, bool resume) = 0;
    virtual void begin_busy_cursor() = 0;
    virtual void end_busy_cursor() = 0;

    virtual void mark_mask_dirty() = 0;
    virtual void fit_camera() = 0;
    virtual void update_toolbar() = 0;
    virtual void update_selection_mask() = 0;
    // Queued refreshes, and the editor's refresh at once (after a refused one-shot edit).
    virtual void update_editor_controls() = 0;
    virtual void refresh_editor_now() = 0;
    virtual void update_selection_manager_controls() = 0;
    virtual void update_outliner_controls() = 0;
    virtual void update_outliner_data() = 0;
    virtual void update_scroll_bars() = 0;

    // The project's changed flag; the title shows it.
    virtual bool is_modified() const = 0;
    virtual void set_modified() = 0;
    virtual void update_title() = 0;
    virtual void notify_asset_manager() = 0;
};

// The flags word of a command, or -1 when the command has no application side.
int command_flags_of(const plexo::iptr<command::i_command_t>& command);

class command_hub_t {
public:
    explicit command_hub_t(command_effects_t& effects);
    command_hub_t(const command_hub_t&) = delete;
    command_hub_t& operator=(const command_hub_t&) = delete;

    // Registers the two hooks on `manager` (once per manager).
    void watch(const plexo::iptr<command::i_command_manager_t>& manager);

    // Each returns whether the command ran: false when the long-render question refused
    // it (the editor then shows the unchanged values again), in which case nothing was
    // executed, recorded, locked or marked modified.
    bool execute_and_record(const plexo::iptr<command::i_command_manager_t>& manager,
                            const plexo::iptr<command::i_command_t>& command);
    bool execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<command::i_command_t>& command);
    // Records a command that already ran (the end of a drag): no hooks, no question.
    void record(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<command::i_command_t>& command);
    // False when there was nothing to undo or redo, or the question refused it.
    bool undo(const plexo::iptr<command::i_command_manager_t>& manager);
    bool redo(const plexo::iptr<command::i_command_manager_t>& manager);

    void on_command_starting(const plexo::iptr<command::i_command_t>& command);
    void on_command_done(const plexo::iptr<command::i_command_t>& command);

private:
    // What a before hook took and its after hook has not yet given back.
    struct pending_t {
        bool locked;
        bool busy;
    };
    template <class Run>
    void release_on_failure(const Run& run);
    bool may_run(const plexo::iptr<command::i_command_t>& command);

    command_effects_t& effects;
    std::vector<pending_t> pending;
};

} // namespace app
