#pragma once

// The document settings an animation reads and changes: its own three ("anim
// resolution", "anim quality", "anim fps") and the five that preview and render switch
// and that closing the animation dialog puts back.

#include "plexo/any_map.h"
#include "scenix/vec.h"

namespace app {

struct animation_settings_t {
    scenix::math::vec<int, 2> resolution{720, 480};
    float quality = 4.0f; // target samples per pixel
    float fps = 25.0f;

    static constexpr int min_side = 16;
    static constexpr int max_side = 16384;
    // A typed quality goes no higher (the custom quality's limit).
    static constexpr float max_quality = 8192.0f;
    // Below one frame a second the video encoder has no whole rate; far above any
    // camera's or display's rate a short span holds millions of frames.
    static constexpr float min_fps = 1.0f;
    static constexpr float max_fps = 1000.0f;
};

// The three animation settings of `document`, each of them a value the render can use.
// A value that is missing or of another type takes its default silently; a stored value
// that is unusable takes its default, or the quality limit when it is only too high, and
// says so in the log: a side outside 16 … 16384, a quality below 1 (no frame would ever
// reach it) or not finite, a rate outside 1 … 1000 or not finite.
animation_settings_t read_animation_settings(const plexo::any_map& document);

// Copies of "renderer", "current sensor", "current time", "motion blur" and the shutter
// speed. A missing or mistyped entry takes the document default ("current sensor",
// which has none, is left out so that restoring keeps the document's camera).
// `renderer_in_force` holds the renderer's own values of what a render switches
// (resolution, quality, clamping): they fill the keys the document's renderer map leaves
// out, so that restoring puts back what was in force. A new document names no quality,
// for one, and settings are merged key by key: without this the animation's quality
// would stay.
plexo::any_map save_switched_settings(const plexo::any_map& document, const plexo::any_map& renderer_in_force = {});

} // namespace app
