/*
 * Measures a render against its samples-per-pixel target. A buffer smaller than the full
 * resolution counts only in proportion to its area, and it never counts as done.
 */
#include "app/core/render/render_progress.h"

#include <algorithm>
#include <cmath>

namespace app {

bool rendering_done(int quality, float samples_per_pixel, const size2_t& buffer_size, const size2_t& resolution)
{
    // Both buffer dimensions must match exactly; a quality of 0 or less means no target, so such a
    // render is never done.
    return quality > 0 && samples_per_pixel >= float(quality) && buffer_size[0] == resolution[0] &&
           buffer_size[1] == resolution[1];
}

int render_progress_percent(int quality, float samples_per_pixel, const size2_t& buffer_size, const size2_t& resolution)
{
    const double full = double(resolution[0]) * double(resolution[1]);
    // An empty resolution gives a coverage of 0, so the result is 0 % instead of a division by
    // zero.
    const double coverage = full > 0 ? double(buffer_size[0]) * double(buffer_size[1]) / full : 0.0;
    // For example, a 960 × 540 buffer at 1920 × 1080 has coverage 0.25; with 40 spp and quality
    // 100 the fraction is 0.25 × 0.4 = 0.1, which gives 10.
    const double fraction = coverage * double(samples_per_pixel) / double(quality);
    // The clamp keeps a render past its target at 100, and int() truncates, so 99.9 shows as 99.
    return int(100.0 * std::clamp(fraction, 0.0, 1.0));
}

size2_t selection_mask_size(const size2_t& resolution)
{
    if (resolution[0] <= 0 || resolution[1] <= 0)
        return {0, 0};
    constexpr float pixels = 200000.0f;
    const float aspect = float(resolution[1]) / float(resolution[0]);
    // Width is sqrt(pixels / aspect) and height is pixels / width, so their product stays near
    // 200,000 and height / width equals the aspect; for 1000 × 1000 both come to 447.
    const float width = std::sqrt(pixels / aspect);
    return {int(width), int(pixels / width)};
}

} // namespace app
