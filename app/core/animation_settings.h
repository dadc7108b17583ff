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
};

// The three animation settings of `document`. A value that is missing, of another type
// or unusable takes its default: a side outside 16 … 16384, a quality below 1 (no frame
// would ever reach it) or not finite, a rate of 0 or below or not finite.
animation_settings_t read_animation_settings(const plexo::any_map& document);

// Copies of "renderer", "current sensor", "current time", "motion blur" and the shutter
// speed. A missing or mistyped entry takes the document default ("current sensor",
// which has none, is left out so that restoring keeps the document's camera).
plexo::any_map save_switched_settings(const plexo::any_map& document);

} // namespace app
