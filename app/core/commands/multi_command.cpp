/*
 * Implements the composite command. The child list is moved in at construction and passed
 * unchanged to command::run_commands, forward for execute and backward for undo. Beyond that list
 * and its flags, the composite keeps no state of its own.
 */
#include "app/core/commands/multi_command.h"

#include "undo/run_commands.h"

namespace app {

multi_command_t::multi_command_t(app_manager_t* manager, std::vector<plexo::iptr<command::i_command_t>> children, int flags)
    : command_t(manager, flags), m_children(std::move(children))
{
}

multi_command_t::~multi_command_t() = default;

bool multi_command_t::query_interface(const plexo::guid_t& iid, void** out)
{
    // The child-list interface is answered by this object itself. Any other id falls through to
    // command_t.
    if (iid == command::iid_multi_command) {
        plexo::clear_out(out);
        return plexo::answer<command::i_multi_command_t>(out, this);
    }
    return command_t::query_interface(iid, out);
}

void multi_command_t::execute(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context)
{
    command::run_commands(m_children, command::direction_t::forward, manager, context);
}

void multi_command_t::undo(const plexo::iptr<command::i_command_manager_t>& manager, const plexo::iptr<plexo::i_context_t>& context)
{
    command::run_commands(m_children, command::direction_t::backward, manager, context);
}

plexo::iptr<command::i_command_t> create_multi_command(app_manager_t* manager,
                                                       const std::vector<plexo::iptr<command::i_command_t>>& children, int flags)
{
    // The caller's vector is copied into the constructor's by-value parameter, which then moves it
    // into m_children.
    return plexo::iptr<command::i_command_t>(new multi_command_t(manager, children, flags));
}

} // namespace app
