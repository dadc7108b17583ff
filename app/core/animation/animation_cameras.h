#pragma once

// The cameras an animation can run: those with at least two scenes.

#include "plexo/any_map.h"
#include "scenix/path.h"
#include "scenix/path_index.h"

#include <wx/string.h>

#include <vector>

namespace app {

struct animation_camera_t {
    wxString name;
    plexo::any_map params; // the camera's parameters: scene list and timeline
    scenix::path_t path;   // the camera node's path
};

// For every path node directly below `root`, in index order, the first camera node of
// its subtree (path order) with more than one scene; it is offered when it has a name.
// Cameras with fewer scenes are passed over and the walk of that subtree goes on.
std::vector<animation_camera_t> collect_animation_cameras(const scenix::path_index_t& index, const scenix::path_t& root);

} // namespace app
