#pragma once

// Hue, saturation and value of linear RGB colours. Colours are stored as RGB only, so
// every input that edits hue or saturation converts through these two functions; the hue
// of a grey cannot be recovered, which is why the editors nudge an exact 0 saturation or
// value to a tiny positive one (nudge_zero) before converting back.

#include "scenix/vec.h"

namespace app {

using colour3 = scenix::math::vec<float, 3>;

// Hue in degrees [0, 360), saturation and value in [0, 1] for channels in [0, 1].
struct hsv_t {
    double h = 0;
    double s = 0;
    double v = 0;
};

// A grey (all channels equal) has hue 0 and saturation 0.
hsv_t rgb_to_hsv(const colour3& rgb);

// A NaN hue or a saturation of 0 or below gives the grey (v, v, v); a hue of 360 or more
// counts as 0.
colour3 hsv_to_rgb(double h, double s, double v);
colour3 hsv_to_rgb(const hsv_t& hsv);

// 1e-6 in place of an exact 0, so that hue (and saturation) survive a round trip
// through RGB while the colour stays black or grey to the eye.
double nudge_zero(double x);

} // namespace app
