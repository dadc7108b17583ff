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

// A copy of the current camera that becomes the current camera: the two new path nodes
// added and "current sensor" pointed at the copy's transform, in one composite (flags
// 0x1231). Null without a current camera.
plexo::iptr<command::i_command_t> make_duplicate_camera_command(app_manager_t& app);

// The current camera with `_locked_` false (flags 0x1200: refresh the editor and the
// selection manager only). Null without a current camera.
plexo::iptr<command::i_command_t> make_unlock_camera_command(app_manager_t& app);

} // namespace app
