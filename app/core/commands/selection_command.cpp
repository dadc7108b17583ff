/*
 * Models a selection change as a command. Both path-node sets are kept whole, and execute selects
 * the new one and undo the old one through the app manager. The command-manager and context
 * arguments are unused.
 */
#include "app/core/commands/selection_command.h"

#include "app/core/application/app_manager.h"

namespace app {

selection_command_t::selection_command_t(app_manager_t* manager, scenix::path_node_set_t old_selection,
                                         scenix::path_node_set_t new_selection, int flags)
    : command_t(manager, flags), m_old(std::move(old_selection)), m_new(std::move(new_selection))
{
}

selection_command_t::~selection_command_t() = default;

void selection_command_t::execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&)
{
    manager()->set_selection(m_new);
}

void selection_command_t::undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&)
{
    // Undo restores the set captured at construction, not whatever was selected just before undo
    // runs.
    manager()->set_selection(m_old);
}

plexo::iptr<command::i_command_t> create_selection_command(app_manager_t* manager, const scenix::path_node_set_t& old_selection,
                                                           const scenix::path_node_set_t& new_selection, int flags)
{
    return plexo::iptr<command::i_command_t>(new selection_command_t(manager, old_selection, new_selection, flags));
}

} // namespace app
