#pragma once

// The exposure factor of an environment image: the factor that brings the given quantile of
// its pixel luminances, measured after the brightest 2 % are clipped, to 1.0.

#include "imaging/tiled_view.h"

namespace gilext {

// `quantile` in [0, 1] (the environment light uses 0.95). Non-finite luminances are left
// out; negative ones count as 0. An image without a positive clip level gives 1.0.
float environment_luminance_percentile(const any_tiled_image_view_t& level, float quantile);

// The same over luminance values already computed, row-major.
float luminance_percentile(const float* values, std::size_t count, float quantile);

} // namespace gilext
