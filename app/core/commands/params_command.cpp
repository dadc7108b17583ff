/*
 * Models a document-settings change as a command. The constructor keeps both whole parameter maps,
 * and execute and undo each hand one of them to the app manager. Both ignore the command manager
 * and context they receive.
 */
#include "app/core/commands/params_command.h"

#include "app/core/application/app_manager.h"

namespace app {

params_command_t::params_command_t(app_manager_t* manager, plexo::any_map old_params, plexo::any_map new_params, int flags)
    : command_t(manager, flags), m_old(std::move(old_params)), m_new(std::move(new_params))
{
}

params_command_t::~params_command_t() = default;

void params_command_t::execute(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&)
{
    // The whole map is set, not a difference, so executing twice has the same result as executing
    // once.
    manager()->set_document_params(m_new);
}

void params_command_t::undo(const plexo::iptr<command::i_command_manager_t>&, const plexo::iptr<plexo::i_context_t>&)
{
    manager()->set_document_params(m_old);
}

plexo::iptr<command::i_command_t> create_params_command(app_manager_t* manager, const plexo::any_map& old_params,
                                                        const plexo::any_map& new_params, int flags)
{
    return plexo::iptr<command::i_command_t>(new params_command_t(manager, old_params, new_params, flags));
}

} // namespace app
