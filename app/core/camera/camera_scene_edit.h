#pragma once

// Edits of a camera's scenes as new parameter maps. A camera's scenes key its per-scene
// lens values and its transform's `_channel_`; every edit here moves those keys with
// their scenes, so a value stays with the scene it was set for.
//
// `camera` is the camera's parameter map in force, `transform` its transform parameters
// (empty when it has none). The results are whole new maps: the camera's and the
// transform's, ready to be written, and the document time the edit leaves the camera at.

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <set>
#include <vector>

namespace app {

// The camera values that hold one value per scene.
const std::set<plexo::ustring>& camera_scene_params();

enum class scene_edit_t { add, remove, move_down, move_up };

struct camera_edit_t {
    plexo::any_map camera;
    plexo::any_map transform;
    float time = 0.0f; // the start of the camera's current scene after the edit
};

// The scene list after `edit` of the current scene `current` (a camera without a scene
// list is one scene): add puts a copy after it and makes that current; remove takes it
// away (the one before becomes current, the first when it was one of the first two);
// move up and down swap it with its neighbour and follow it. False, `out` untouched, when
// the edit is not allowed (remove of the only scene, up from the first, down from the last).
bool edit_camera_scenes(const plexo::any_map& camera, const plexo::any_map& transform, int current, scene_edit_t edit,
                        camera_edit_t& out);

// The current scene's duration (`_scene_dt_`) or transition (`_transition_dt_`) set to
// `value`; later scenes move in time and every per-scene value stays with its scene. A
// scene without one of the two times counts it as 1.
void retime_camera_scene(const plexo::any_map& camera, const plexo::any_map& transform, const plexo::ustring& row,
                         float value, camera_edit_t& out);

// The stored scene list (a vector of maps, or of `boost::any` holding maps, as older
// files have it); empty for a camera without one. An entry that is no map reads as empty.
std::vector<plexo::any_map> camera_scene_entries(const plexo::any_map& camera);

// A stored scene index as the scene it stands for: one outside the list is the nearest scene.
int nearest_scene(const plexo::any_map& camera, int index);

// What the Duration and Transition rows show: the current scene's time, 1 when the camera
// has no scene list, the index lies outside it or the entry is no float.
float camera_scene_duration(const plexo::any_map& camera, const plexo::ustring& row);

} // namespace app
