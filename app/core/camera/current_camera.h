#pragma once

// The document's current camera framed on a box: what Zoom Extents and the refit after
// a command ask for.

#include "scenix/matrix.h"
#include "scenix/path_node.h"

#include "plexo/any_map.h"

namespace app {

class app_manager_t;

// Frames `box` with the current camera ("current sensor") at the document's current
// time and the renderer's resolution: `node` is the camera's transform path node and
// `params` its transform parameters with the framed view. False, both outputs left
// alone, without a current camera or renderer, or when the camera cannot frame the box.
bool get_current_camera(const app_manager_t& app, const scenix::box_t& box, scenix::path_node_ptr& node, plexo::any_map& params);

// The refit after a command that asks for it (flag 0x40): frames the visible, active
// geometry of geometry mask 2 with the current camera and sets the camera transform's
// parameters directly, outside any command (the command that asked is what undo takes
// back). False, nothing changed, when there is nothing to frame or no camera to frame it.
bool fit_current_camera(const app_manager_t& app);

} // namespace app
