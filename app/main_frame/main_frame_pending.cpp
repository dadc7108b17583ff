// Members of the main window whose behaviour is not built yet. Each moves out to its own
// source file when it is built, and its command leaves pending_command_ids.
//
// Until then a handler does nothing: its menu item and tool are disabled, and a shortcut
// that still reaches it has no effect.

#include "app/main_frame/main_frame.h"

#include "app/ui/command_ids.h"

namespace app {

std::vector<int> pending_command_ids()
{
    return {};
}

} // namespace app
