/*
 * Produces new camera and transform parameter maps for scene-list edits and retiming, without
 * modifying the inputs. Each operation first applies the scene change to a copy of the camera. It
 * merges that copy with the original to get the post-edit timeline. Each per-scene lens parameter
 * and the transform's `_channel_` is then re-keyed against that timeline, so each value moves with
 * its scene. Results land in a camera_edit_t together with the current scene's start time.
 */
#include "app/core/camera/camera_scene_edit.h"

#include "app/core/document/param_access.h"

#include "scenix/camera_scenes.h"
#include "scenix/params.h"

#include <algorithm>
#include <vector>

namespace app {

namespace sp = scenix::params;

// Function-local static built on first call; the returned reference stays valid for the rest of
// the program.
const std::set<plexo::ustring>& camera_scene_params()
{
    static const std::set<plexo::ustring> names{sp::_fov_, sp::_lens_radius_, sp::_focal_distance_, sp::_center_,
                                                sp::_scale_};
    return names;
}

namespace {

// The stored scene entry `index`, or null when there is none.
const plexo::any_map* scene_entry(const std::vector<plexo::any_map>& scenes, int index)
{
    // A negative or past-the-end index yields null, so callers keep their default instead of
    // reading out of range.
    return index >= 0 && std::size_t(index) < scenes.size() ? &scenes[std::size_t(index)] : nullptr;
}

float scene_time_or_one(const plexo::any_map& camera, int index, const plexo::ustring& row)
{
    float value = 1.0f;
    // The scene list is copied on every call, converting the older `boost::any` storage when
    // needed.
    const std::vector<plexo::any_map> scenes = camera_scene_entries(camera);
    if (const plexo::any_map* scene = scene_entry(scenes, index))
        try_get_param(*scene, row, value);
    return value;
}

} // namespace

std::vector<plexo::any_map> camera_scene_entries(const plexo::any_map& camera)
{
    const auto it = camera.find(sp::_scenes_);
    if (it == camera.end())
        return {};
    // The current storage (a vector of maps) is returned as is. The older vector of `boost::any`
    // is converted entry by entry, and a non-map entry becomes an empty map so indices still line
    // up with scenes.
    if (const auto* maps = boost::any_cast<std::vector<plexo::any_map>>(&it->second))
        return *maps;
    std::vector<plexo::any_map> out;
    if (const auto* list = boost::any_cast<std::vector<boost::any>>(&it->second))
        for (const boost::any& entry : *list) {
            const auto* map = boost::any_cast<plexo::any_map>(&entry);
            out.push_back(map ? *map : plexo::any_map());
        }
    return out;
}

int nearest_scene(const plexo::any_map& camera, int index)
{
    // Example: with 3 scenes, 5 becomes 2 and -1 becomes 0. With a count of 0, the upper bound
    // max(-1, 0) is 0, so the result is 0.
    return std::clamp(index, 0, std::max(scenix::camera_scene_count(camera) - 1, 0));
}

bool edit_camera_scenes(const plexo::any_map& camera, const plexo::any_map& transform, int current, scene_edit_t edit,
                        camera_edit_t& out)
{
    const int n = scenix::camera_scene_count(camera);
    // A scene count below one refuses every edit and leaves `out` untouched.
    if (n < 1)
        return false;
    const int i = nearest_scene(camera, current);
    int next = i;
    switch (edit) {
    case scene_edit_t::add: next = i + 1; break;
    case scene_edit_t::remove:
        if (n <= 1)
            return false;
        // Example: removing scene 0 or 1 makes scene 0 current; removing scene 3 makes scene 2
        // current.
        next = i <= 1 ? 0 : i - 1;
        break;
    case scene_edit_t::move_down:
        if (n <= 1 || i >= n - 1)
            return false;
        next = i + 1;
        break;
    case scene_edit_t::move_up:
        if (n <= 1 || i <= 0)
            return false;
        next = i - 1;
        break;
    }

    // The scene list first: the per-scene values follow its new timeline.
    plexo::any_map a = camera;
    switch (edit) {
    case scene_edit_t::add: scenix::add_scene(camera, i, a); break;
    case scene_edit_t::remove: scenix::remove_scene(camera, i, a); break;
    case scene_edit_t::move_down: scenix::swap_scenes(camera, i, i + 1, a); break;
    case scene_edit_t::move_up: scenix::swap_scenes(camera, i, i - 1, a); break;
    }
    // The new current index is stored before the merge, so the timeline and camera_current_time
    // below see it.
    a[sp::_current_scene_] = next;
    const plexo::any_map timeline = scenix::merge(camera, a);

    // Applies the same edit at the same index `i` to one named value of `source`, written into
    // `target` against the post-edit timeline, so keys move exactly as the scenes did.
    const auto follow = [&](const plexo::any_map& source, const plexo::ustring& name, plexo::any_map& target) {
        switch (edit) {
        case scene_edit_t::add: scenix::add_scene(timeline, i, source, name, target); break;
        case scene_edit_t::remove: scenix::remove_scene(timeline, i, source, name, target); break;
        case scene_edit_t::move_down: scenix::swap_scenes(timeline, i, i + 1, source, name, target); break;
        case scene_edit_t::move_up: scenix::swap_scenes(timeline, i, i - 1, source, name, target); break;
        }
    };
    for (const plexo::ustring& name : camera_scene_params())
        follow(camera, name, a);
    plexo::any_map b = transform;
    follow(transform, sp::_channel_, b);

    out.camera = std::move(a);
    out.transform = std::move(b);
    out.time = scenix::camera_current_time(timeline);
    return true;
}

void retime_camera_scene(const plexo::any_map& camera, const plexo::any_map& transform, const plexo::ustring& row,
                         float value, camera_edit_t& out)
{
    const int l = nearest_scene(camera, scenix::camera_current_scene(camera));
    // Only the edited row takes `value`; the other keeps its stored time or 1. Example: row
    // `_scene_dt_`, value 2.5, stored transition 0.5 gives duration 2.5 and transition 0.5.
    const float duration = row == sp::_scene_dt_ ? value : scene_time_or_one(camera, l, sp::_scene_dt_);
    const float transition = row == sp::_transition_dt_ ? value : scene_time_or_one(camera, l, sp::_transition_dt_);
    plexo::any_map a = camera;
    scenix::update_skp_dts(camera, l, duration, transition, a);
    const plexo::any_map timeline = scenix::merge(camera, a);
    // Each per-scene value is read from the original camera and re-timed against the merged
    // timeline, so later scenes' keys shift by the change in duration.
    for (const plexo::ustring& name : camera_scene_params())
        scenix::update_skp_dts(timeline, camera, name, l, a);
    plexo::any_map b = transform;
    scenix::update_skp_dts(timeline, transform, sp::_channel_, l, b);
    out.camera = std::move(a);
    out.transform = std::move(b);
    out.time = scenix::camera_current_time(timeline);
}

float camera_scene_duration(const plexo::any_map& camera, const plexo::ustring& row)
{
    // The current scene is not clamped here; an index outside the list reads as 1 through
    // scene_entry.
    return scene_time_or_one(camera, scenix::camera_current_scene(camera), row);
}

} // namespace app
