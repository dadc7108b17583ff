#pragma once

// Exposure and tone mapping of high-dynamic-range thumbnails: one exposure scale from the
// luminance distribution, then every channel converted to float, multiplied by the scale,
// clamped to [0, maximum] and raised to the power `exponent`, into an rgb32f image whose
// channels are ready for an 8-bit encoder (x * 255 + 0.5).

#include "imaging/pixel_types.h"

namespace gilext {

// The display gamma's exponent: the float just below 1 / 2.2.
inline constexpr float thumbnail_gamma_exponent = 0.45454544f;

// The factor that brings the `quantile` of the luminance (after the brightest 2 % are
// clipped) to 1.0. Negative luminances count as 0, non-finite ones are left out.
float thumbnail_auto_exposure(const any_image_view_t& src, float quantile);

// dst (which must hold rgb32f, else std::bad_cast before any pixel is written) receives for
// every channel of src, alpha dropped: min(max(x * scale, 0), maximum) ^ exponent, NaN as 0.
void thumbnail_tone_map(const any_image_view_t& src, const any_image_view_t& dst, float scale, float maximum = 1.0f,
    float exponent = thumbnail_gamma_exponent);

} // namespace gilext
