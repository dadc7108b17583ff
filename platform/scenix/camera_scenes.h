#pragma once

// Camera scenes: the keyed positions of a camera animation. A camera's parameters hold
// `_scenes_` (a vector of maps, each with `_name_`, `_scene_dt_` and `_transition_dt_`)
// and `_current_scene_` (int). A camera without a scene list has one scene of duration
// 1 and transition 1. On the timeline scene 0 starts at 0, scene k ends at start(k) +
// dt(k) and scene k + 1 starts at end(k) + transition(k): a scene holds its values, a
// transition moves linearly on to the next scene's.
//
// Per-scene parameters (a lens value, or the `_channel_` of the camera transform) hold
// one value per scene. In a map they are stored so that scenix::get reads them at any
// time: a plain value for a camera of one scene, else keyframes with a key at the start
// and one at the end of every scene. The edits below keep every value with its scene.
//
// "camera" arguments are a camera path node (its parameters in force), a camera
// parameter map object or a map. Edits write only what they change into `out`, which
// the caller starts as a copy of the map being edited. An index outside the scenes
// throws std::out_of_range.

#include "scenix/anim_channel.h"
#include "scenix/export.h"
#include "scenix/path_node.h"
#include "scenix/values.h"

#include <vector>

namespace scenix {

// The scenes on the timeline, in order; never empty.
SCENIX_API std::vector<scene_span_t> camera_scene_spans(const any_map& camera);

// The number of scenes; 0 for a null path node or one that is no camera.
SCENIX_API int camera_scene_count(const any_map& camera);
SCENIX_API int camera_scene_count(const map_ptr& camera);
SCENIX_API int camera_scene_count(const path_node_ptr& camera);

// `_current_scene_` as stored (0 when absent, which means the one scene or the first);
// -1 for no camera (null, not a camera node).
SCENIX_API int camera_current_scene(const any_map& camera);
SCENIX_API int camera_current_scene(const map_ptr& camera);
SCENIX_API int camera_current_scene(const path_node_ptr& camera);

// The start of the current scene (a stored index outside the scenes reads the nearest
// scene); 0 for no camera.
SCENIX_API float camera_current_time(const any_map& camera);
SCENIX_API float camera_current_time(const map_ptr& camera);
SCENIX_API float camera_current_time(const path_node_ptr& camera);

// Start and end of scene k.
SCENIX_API float camera_scene_time(const any_map& camera, int k);
SCENIX_API float camera_scene_time(const map_ptr& camera, int k);
SCENIX_API float camera_scene_time(const path_node_ptr& camera, int k);
SCENIX_API float camera_scene_end_time(const any_map& camera, int k);
SCENIX_API float camera_scene_end_time(const map_ptr& camera, int k);
SCENIX_API float camera_scene_end_time(const path_node_ptr& camera, int k);

// The scene `time` falls in: the last scene that starts at or before it (0 before the
// first). `moving` is true when the time lies in that scene's transition to the next.
// Throws std::out_of_range for no camera.
SCENIX_API int camera_find_scene(const any_map& camera, float time, bool& moving);
SCENIX_API int camera_find_scene(const map_ptr& camera, float time, bool& moving);
SCENIX_API int camera_find_scene(const path_node_ptr& camera, float time, bool& moving);
// The same for callers that only need the scene.
SCENIX_API int camera_find_scene(const any_map& camera, float time);
SCENIX_API int camera_find_scene(const map_ptr& camera, float time);
SCENIX_API int camera_find_scene(const path_node_ptr& camera, float time);

// Scene-list edits of a camera map, into out[`_scenes_`]. `_current_scene_` is the
// caller's. A camera without a scene list gets one first.
// A new scene after scene i, with scene i's durations and a name not yet taken.
SCENIX_API void add_scene(const any_map& camera, int i, any_map& out);
// Removes scene i; throws std::invalid_argument for the only scene.
SCENIX_API void remove_scene(const any_map& camera, int i, any_map& out);
SCENIX_API void swap_scenes(const any_map& camera, int i, int j, any_map& out);
// Scene l's duration and transition. Throws std::invalid_argument for a negative or
// non-finite time.
SCENIX_API void update_skp_dts(const any_map& camera, int l, float dt, float transition, any_map& out);

// The same edits of one per-scene parameter, source[name], into out[name]. `camera` is
// the camera map after the scene-list edit (it gives the new timeline); `source` holds
// the value before it (the camera map for a lens value, the transform parameters for
// `_channel_`). A parameter the source lacks stays absent; a channel keeps its kind.
SCENIX_API void add_scene(const any_map& camera, int i, const any_map& source, const plexo::ustring& name, any_map& out);
SCENIX_API void remove_scene(const any_map& camera, int i, const any_map& source, const plexo::ustring& name, any_map& out);
SCENIX_API void swap_scenes(const any_map& camera, int i, int j, const any_map& source, const plexo::ustring& name, any_map& out);
SCENIX_API void update_skp_dts(const any_map& camera, const any_map& source, const plexo::ustring& name, int l, any_map& out);

// Sets scene k's value of source[name] (for the camera map `camera`) into out[name];
// the other scenes keep theirs. A parameter the source lacks takes, in the other scenes,
// the value its readers assume when it is missing (`_fov_` 30, `_lens_radius_` 0,
// `_focal_distance_` 1, `_center_` (0, 0), `_scale_` 1; the new value for any other).
SCENIX_API void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, float value, any_map& out);
SCENIX_API void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const math::vec2f& value,
                             any_map& out);
SCENIX_API void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const math::vec3f& value,
                             any_map& out);
// Sets scene k's view in the channel source[name] (the transform parameters) into
// out[name] as a look-at channel. Without a channel the other scenes get the
// transform's own view at their start times.
SCENIX_API void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const math::vec3f& eye,
                             const math::vec3f& target, const math::vec3f& up, any_map& out);

} // namespace scenix
