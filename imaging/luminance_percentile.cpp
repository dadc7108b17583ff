#include "imaging/luminance_percentile.h"

#include "imaging/parallel_copy.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace gilext {

namespace {

constexpr int bin_count = 10000;
constexpr float bin_scale = 10000.0f;
constexpr float clip_quantile = 0.98f;

// The bin of x = value * 10000 / reference: floor(x) clamped to 0..9999. Not called for
// non-finite x.
std::size_t bin_of(float x)
{
    if (x >= float(bin_count - 1)) return bin_count - 1;
    if (x < 0.0f) return 0;
    return std::size_t(x);
}

using histogram = std::array<std::uint32_t, bin_count>;

// The last non-empty bin before the one at which the cumulative count first exceeds the
// threshold (0 when the first non-empty bin already does).
std::size_t walk(const histogram& h, std::uint64_t threshold)
{
    std::uint64_t cumulative = 0;
    std::size_t chosen = 0;
    for (std::size_t b = 0; b < h.size(); ++b) {
        if (h[b] == 0) continue;
        cumulative += h[b];
        if (cumulative > threshold) break;
        chosen = b;
    }
    return chosen;
}

// Counts bin(value / reference * 10000) of every finite value, values above `limit` taken as
// `limit`.
void fill(histogram& h, const float* values, std::size_t count, float reference, float limit)
{
    h.fill(0);
    for (std::size_t i = 0; i < count; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        const float c = v > limit ? limit : v;
        const float x = (c / reference) * bin_scale;
        if (std::isfinite(x)) ++h[bin_of(x)];
    }
}

} // namespace

float luminance_percentile(const float* values, std::size_t count, float quantile)
{
    float m = 0.00001f;
    std::uint64_t finite = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        ++finite;
        m = m > v ? m : v;
    }
    const float n = float(finite);

    auto h = std::make_unique<histogram>();
    fill(*h, values, count, m, INFINITY);
    const std::size_t k = walk(*h, std::uint64_t(n * clip_quantile));
    const float p98 = (float(k + 1) * m) / bin_scale;

    fill(*h, values, count, p98, p98);
    const std::size_t kq = walk(*h, std::uint64_t(n * quantile));
    if (!(p98 > 0.0f)) return 1.0f;
    return (bin_scale / float(kq + 1)) * (1.0f / p98);
}

float environment_luminance_percentile(const any_tiled_image_view_t& level, float quantile)
{
    const auto dims = with_alternative(level, [](auto, const auto& v) { return v.dimensions(); });
    gray32f_image_t luminance(dims.x, dims.y, 0);
    v_parallel_copy_pixels(gilext::color_converted_view<gray32f_pixel_t>(level), gil::view(luminance));
    const gray32f_view_t v = gil::view(luminance);
    const float* values = v.empty() ? nullptr : reinterpret_cast<const float*>(&v(0, 0));
    return luminance_percentile(values, std::size_t(dims.x) * std::size_t(dims.y), quantile);
}

} // namespace gilext
