#pragma once

// Hiding and showing geometry as undoable commands: `_visible_` in the local node
// parameters of geometry-instance path nodes.

#include "undo/interfaces.h"

namespace app {

class app_manager_t;

// Hides the selected geometry instances and clears the selection; null when no geometry
// instance is selected.
plexo::iptr<command::i_command_t> make_hide_command(app_manager_t& app);

// Shows every hidden geometry instance of the scene, whatever is selected; null when
// nothing is hidden.
plexo::iptr<command::i_command_t> make_unhide_all_command(app_manager_t& app);

} // namespace app
