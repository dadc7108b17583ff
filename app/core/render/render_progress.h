#pragma once

// How far a render has come toward its quality target, and the size of the selection mask
// drawn over it.

#include "render_api/math.h"

namespace app {

using size2_t = vorta::math::vec<int, 2>;

// A render is done when it has a target (quality > 0), has reached it, and the buffer is at
// the renderer's full resolution (a preview buffer of a lower resolution never is).
bool rendering_done(int quality, float samples_per_pixel, const size2_t& buffer_size, const size2_t& resolution);

// Percent of the target reached, 0 to 100, truncated; a smaller preview buffer counts in
// proportion to its pixels. quality must be > 0.
int render_progress_percent(int quality, float samples_per_pixel, const size2_t& buffer_size, const size2_t& resolution);

// About 200,000 pixels at the image's aspect (596 × 335 for 1920 × 1080); 0 × 0 for an
// empty resolution.
size2_t selection_mask_size(const size2_t& resolution);

} // namespace app
