/*
 * Computes what the four-tap resampler needs: per-column weights, first source columns and
 * edge-resolved tap columns, plus the layout class and the variant choice that pick a compiled
 * kernel. Weights and columns come from the same t0 formula written in two places, and the two
 * must stay identical for each weight to meet its column.
 */
#include "imaging/rescale.h"

#include <algorithm>
#include <cmath>

namespace gilext {

template <int L>
void make_rescale_taps(rescale_taps<L>& taps, int src_width, int dst_width)
{
    taps.resize(std::size_t(std::max(dst_width, 0)));
    const float r = float(src_width) / float(dst_width);
    const float e8 = std::exp(-8.0f);
    for (int i = 0; i < dst_width; ++i) {
        const float c = (float(i) + 0.5f) * r;
        // Example: 8 source columns to 4 destination columns gives r = 2. Column 0 then has c = 1
        // and t0 = floor(-0.5) = -1, with taps at -1..2 at distances -1.5, -0.5, 0.5 and 1.5, so
        // its weights are symmetric.
        const float t0 = std::floor((c - 2.0f) + 0.5f);
        float w[4];
        for (int k = 0; k < 4; ++k) {
            const float d = (t0 + float(k) + 0.5f) - c;
            w[k] = std::max(std::exp((d * -2.0f) * d) - e8, 0.0f);
        }
        const float s = 0.0f + w[0] + w[1] + w[2] + w[3];
        const float q = 1.0f / s;
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < L; ++l) taps[std::size_t(i)].w[k][l] = q * w[k];
    }
}

template void make_rescale_taps<1>(rescale_taps<1>&, int, int);
template void make_rescale_taps<3>(rescale_taps<3>&, int, int);
template void make_rescale_taps<4>(rescale_taps<4>&, int, int);

int rescale_first_column(int x, float ratio)
{
    return int(std::floor(((float(x) + 0.5f) * ratio - 2.0f) + 0.5f));
}

int rescale_source_column(int t, int src_width, int edge)
{
    int j = t;
    if (edge == rescale_edge::clamp) {
        j = t < 0 ? 0 : t > src_width - 1 ? src_width - 1 : t;
    } else if (edge == rescale_edge::modulo) {
        if (src_width <= 0) return -1;
        j = t % src_width;
        // Modulo example: t = -1 with width 8 gives -1 % 8 = -1, which is raised to 7.
        if (j < 0) j += src_width;
    }
    return j >= 0 && j < src_width ? j : -1;
}

rescale_variant choose_rescale_variant(int level, int l)
{
    // Only exactly 16, 32 or 64 counts as wide. A 48-byte run on a 64-aligned address has class 48
    // and gets width tag 4.
    const bool wide = l == 16 || l == 32 || l == 64;
    switch (level) {
    case 1: return {1, wide ? 16 : 4};
    case 2:
    case 3: return {2, l == 16 ? 16 : wide ? 32 : 4};
    default: return {0, 4};
    }
}

std::int32_t rescale_layout_class(std::int64_t width, std::int64_t height, std::int64_t pixel_size, std::int64_t x_step,
    std::int64_t row_step, bool step_view, std::uintptr_t address)
{
    const std::int32_t w = std::int32_t(width), h = std::int32_t(height), p = std::int32_t(pixel_size);
    std::int32_t n;
    if (!step_view) n = row_step == std::int64_t(w) * p ? std::int32_t(std::uint32_t(w) * std::uint32_t(h)) : w;
    else if (x_step != pixel_size) n = 1;
    else n = row_step == std::int64_t(w) * x_step ? std::int32_t(std::uint32_t(w) * std::uint32_t(h)) : w;
    const std::int32_t run = std::int32_t(std::uint32_t(n) * std::uint32_t(p));
    const std::int32_t a = address % 64 == 0 ? 64 : address % 32 == 0 ? 32 : address % 16 == 0 ? 16 : 4;
    return std::min(run, a);
}

} // namespace gilext
