#pragma once

// Places that follow the current camera. A path node whose node parameters in force hold
// `_behavior_` = `_center_on_camera_` (the fog around the viewer, say) is placed at the
// camera's eye: its world matrix is its local matrix moved there, whatever its ancestors
// do, and everything below it comes along. The behaviour is off while the graph's
// current camera path is empty, names no path node, or lies at or below the place itself
// (a camera inside such a place would chase itself).

#include "scenix/export.h"
#include "scenix/matrix.h"
#include "scenix/path.h"
#include "scenix/path_index.h"
#include "scenix/path_node.h"

namespace scenix {

// Whether the place follows the camera at `camera` (empty: none).
SCENIX_API bool is_centered_on_camera(const path_node_t& node, const path_t& camera);

// The world matrix of `node` at `time` in the graph whose index and current camera are
// given: what path_node_t::get_world_matrix computes at the graph's evaluation time.
SCENIX_API matrix_t world_matrix(const path_node_t& node, const path_index_t& index, const path_t& camera, float time);

} // namespace scenix
