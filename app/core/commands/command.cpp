/*
 * Application commands report their flags word through app::iid_command and pass every other
 * interface id to the undo framework's base.
 */
#include "app/core/commands/command.h"

namespace app {

command_t::command_t(app_manager_t* manager, int flags) : m_manager(manager), m_flags(flags) {}

command_t::~command_t() = default;

bool command_t::query_interface(const plexo::guid_t& iid, void** out)
{
    if (iid == iid_command) {
        // The out pointer is cleared before the app::i_command_t sub-object is handed back.
        plexo::clear_out(out);
        return plexo::answer<app::i_command_t>(out, this);
    }
    return command::command_t::query_interface(iid, out);
}

} // namespace app
