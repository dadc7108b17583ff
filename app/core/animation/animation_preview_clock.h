#pragma once

// The time of an animation preview: it runs in real time from the start of the start
// scene and loops over the span to the end of the end scene; the slider and the scene
// buttons move it, dragging the slider holds it, pausing keeps it. The clock is passed
// in, so the playback can be stepped without waiting.

#include "plexo/any_map.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace app {

class animation_preview_clock_t {
public:
    using clock_t = std::function<std::int64_t()>; // monotonic nanoseconds

    // `camera` is the camera's parameter map (its scene list gives times and names).
    animation_preview_clock_t(plexo::any_map camera, int start_scene, int end_scene, clock_t clock);

    // Starts or resumes playback from the current time; the paused time is not counted.
    void play();
    void pause();
    bool playing() const { return is_playing; }

    // A timer step: advances by the time since the last step, wrapping at the span's end.
    // Held while the slider's thumb is dragged: then false, and nothing changed.
    bool tick();

    // Slider thumb moved to `value` of a slider running from 0 to `range`.
    void thumb_track(int value, int range);
    void thumb_release(int value, int range);

    // Jumps to the start of the next or previous scene, cycling from the start scene to
    // the camera's last scene.
    void next_scene();
    void previous_scene();

    float time() const { return current_time; }
    float start() const { return start_time; }
    float end() const { return end_time; }

    // The slider position for a slider from 0 to `range`: the share of the span elapsed.
    int slider_value(int range) const;
    // The time right-aligned with one decimal, "s - " and the scene's name as it is.
    wxString slider_text() const;

private:
    void seek(int value, int range);
    int scene_at_time() const;
    float span() const { return end_time - start_time; }

    plexo::any_map camera;
    std::vector<plexo::any_map> scenes;
    int start_scene;
    clock_t now;
    float start_time;
    float end_time;
    float current_time;
    std::int64_t last_tick = 0;
    bool is_playing = false;
    bool dragging = false;
};

} // namespace app
