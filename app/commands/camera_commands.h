#pragma once

// Camera edits as commands.

#include "undo/interfaces.h"

namespace app {

class app_manager_t;

// The current camera levelled into a two-point perspective (see
// make_two_point_perspective): its transform parameters and its camera parameters in
// one composite (affects rendering, mask dirty, resume, refresh the editor and the
// selection manager). Null when there is no current camera or the view cannot be
// levelled (looking straight up or down).
plexo::iptr<command::i_command_t> make_two_point_perspective_command(app_manager_t& app);

} // namespace app
