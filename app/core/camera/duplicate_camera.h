#pragma once

// A copy of a camera: a new transform at the top level holding a new camera, placed by
// its own copy of the original's animation channel.

#include "scenix/scenix.h"

#include <utility>

namespace app {

// The new transform and camera path nodes for a copy of the camera at `camera_path` (a
// transform path with the camera as its first child). The camera is named after the
// original's path element with " - Copy" appended (again until the name is free), its
// transform after that with " Transform". Neither joins the graph: the caller issues
// the command that adds them. Both null when there is no camera at the path.
std::pair<scenix::path_node_ptr, scenix::path_node_ptr> duplicate_camera(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                                         const scenix::path_t& camera_path);

} // namespace app
