/*
 * Keeps the preview time as a float between the start of the start scene and the end of the end
 * scene, advanced by tick() from the injected nanosecond clock. Seeks, thumb moves and scene
 * buttons all reset last_tick, so the next tick counts only the real time after the jump. Scene
 * lookups go to the camera helpers with the stored parameter map.
 */
#include "app/core/animation/animation_preview_clock.h"

#include "app/core/text/display_text.h"

#include "scenix/camera_scenes.h"
#include "scenix/params.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace app {

namespace {

// A missing or mistyped scene list gives no scenes. The scene buttons then cycle to the start
// scene or to 0.
std::vector<plexo::any_map> scene_list(const plexo::any_map& camera)
{
    const auto it = camera.find(scenix::params::_scenes_);
    if (it != camera.end()) {
        if (const auto* list = boost::any_cast<std::vector<plexo::any_map>>(&it->second)) {
            return *list;
        }
    }
    return {};
}

} // namespace

// Members are initialised in declaration order, so `scenes` and both times read `camera` after the
// map has been moved in.
animation_preview_clock_t::animation_preview_clock_t(plexo::any_map camera_params, int first_scene, int last_scene, clock_t clock)
    : camera(std::move(camera_params)), scenes(scene_list(camera)), start_scene(first_scene), now(std::move(clock)),
      start_time(scenix::camera_scene_time(camera, first_scene)), end_time(scenix::camera_scene_end_time(camera, last_scene)),
      current_time(start_time)
{
}

void animation_preview_clock_t::play()
{
    if (is_playing) {
        return;
    }
    is_playing = true;
    // Restarting last_tick here makes the first tick after play count only from this moment.
    last_tick = now();
}

void animation_preview_clock_t::pause()
{
    is_playing = false;
}

bool animation_preview_clock_t::tick()
{
    if (dragging) {
        return false;
    }
    const std::int64_t tick_time = now();
    // A span of no length (the start scene after the end scene) has nothing to loop over.
    if (span() > 0.0f) {
        // For example, with a start of 2 s, a 10 s span, the time at 11.5 s and 1 s since the last
        // tick, elapsed is 10.5. fmod gives 0.5, so the time becomes 2.5 s.
        const float elapsed = float(tick_time - last_tick) * 1e-9f + (current_time - start_time);
        current_time = start_time + std::fmod(elapsed, span());
    } else {
        current_time = start_time;
    }
    last_tick = tick_time;
    return true;
}

void animation_preview_clock_t::seek(int value, int range)
{
    // For example, value 50 of range 200 on a 10 s span starting at 2 s gives 4.5 s.
    current_time = span() > 0.0f && range > 0 ? span() * float(value) / float(range) + start_time : start_time;
    last_tick = now();
}

void animation_preview_clock_t::thumb_track(int value, int range)
{
    dragging = true;
    seek(value, range);
}

void animation_preview_clock_t::thumb_release(int value, int range)
{
    dragging = false;
    seek(value, range);
}

int animation_preview_clock_t::scene_at_time() const
{
    bool moving = false;
    return scenix::camera_find_scene(camera, current_time, moving);
}

void animation_preview_clock_t::next_scene()
{
    const int k = scene_at_time();
    // The step wraps to the start scene from the camera's last scene, not from the end scene.
    const int target = k < int(scenes.size()) - 1 ? k + 1 : start_scene;
    current_time = scenix::camera_scene_time(camera, target);
    last_tick = now();
}

void animation_preview_clock_t::previous_scene()
{
    const int k = scene_at_time();
    // At or before the start scene it wraps to the camera's last scene, or to 0 when the list is
    // empty.
    const int target = k > start_scene ? k - 1 : std::max(int(scenes.size()) - 1, 0);
    current_time = scenix::camera_scene_time(camera, target);
    last_tick = now();
}

int animation_preview_clock_t::slider_value(int range) const
{
    if (!(span() > 0.0f)) {
        return 0;
    }
    // For example, 4.5 s on a 10 s span from 2 s with range 200 gives 50; the result is truncated.
    return int((current_time - start_time) / span() * float(range));
}

wxString animation_preview_clock_t::slider_text() const
{
    const int k = scene_at_time();
    std::string name;
    if (k >= 0 && k < int(scenes.size())) {
        const auto it = scenes[k].find(scenix::params::_name_);
        if (it != scenes[k].end()) {
            if (const auto* text = boost::any_cast<std::string>(&it->second)) {
                name = *text;
            }
        }
    }
    // The name is appended, never used as a format: a "%" in it shows as typed.
    return wxString::Format("%7.1fs - ", double(current_time)) + display_text(name);
}

} // namespace app
