#pragma once

// The normal-map kernel itself. Included by the files that instantiate it: the image
// library's own (normal_map_<channel>.cpp, the linear views) and users with other view
// types (the render core's tiled views).

#include "imaging/normal_map.h"
#include "imaging/pixel_convert.h"

#include <cmath>

namespace gilext {

// v limited to [lo, hi]; a NaN passes unchanged.
inline float clamp_channel(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

namespace detail {

// The height of a source pixel: its float luminance, as the gray32f conversion gives it.
template <typename P>
inline float normal_map_height(const P& p)
{
    gray32f_pixel_t h;
    convert_pixel(p, h);
    return float(h[0]);
}

// The unit normal of the height field with gradients (gx, gy), mapped to [0, 1]:
// n = (−gx, gy, 1)/m with m = sqrt(gx² + gy² + 1).
//
// Sign of x: the render core's tangent s runs along +u, which is +x of the map, so a field
// rising toward +x must tilt the normal toward −x (away from the slope's top). y runs
// down the rows, against +v (maps are stored top row first, textures count v upward), so
// a field rising toward later rows tilts the normal toward +v: +gy.
inline rgb32f_pixel_t normal_from_gradient(float gx, float gy)
{
    const float m = std::sqrt((gy * gy + gx * gx) + 1.0f);
    const float k = 1.0f / m;
    const float r = clamp_channel((k * -gx + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float g = clamp_channel((gy * k + 1.0f) * 0.5f, 0.0f, 1.0f);
    const float b = clamp_channel((k + 1.0f) * 0.5f, 0.0f, 1.0f);
    return rgb32f_pixel_t(r, g, b);
}

} // namespace detail

template <typename SrcView, typename DstView>
void parallel_make_normal_map_fn<SrcView, DstView>::operator()(const tbb::blocked_range<int>& rows) const
{
    using src_pixel_t = typename SrcView::value_type;
    using dst_pixel_t = typename DstView::value_type;
    auto h = [](const auto& p) { return detail::normal_map_height(src_pixel_t(p)); };

    const int W = int(src.width());
    const int H = int(src.height());
    for (int y = rows.begin(); y < rows.end(); ++y) {
        const int ya = y == 0 ? H - 1 : y - 1;
        const int yb = y == H - 1 ? 0 : y + 1;
        const auto above = src.row_begin(ya);
        const auto row = src.row_begin(y);
        const auto below = src.row_begin(yb);
        const auto out = dst.row_begin(y);
        for (int x = 0; x < W; ++x) {
            const int xl = x == 0 ? W - 1 : x - 1;
            const int xr = x == W - 1 ? 0 : x + 1;
            const float h_tl = h(above[xl]), h_t = h(above[x]), h_tr = h(above[xr]);
            const float h_l = h(row[xl]), h_r = h(row[xr]);
            const float h_bl = h(below[xl]), h_b = h(below[x]), h_br = h(below[xr]);

            // Sobel weights 1, 2, 1; gx > 0 where the height rises toward larger x, gy > 0
            // where it rises toward later rows.
            const float gx = -((((h_l - h_r) * 2.0f + (h_bl - h_br)) + h_tl) - h_tr);
            const float gy = -((((h_t - h_b) * 2.0f + (h_tr - h_br)) + h_tl) - h_bl);

            dst_pixel_t packed;
            convert_pixel(detail::normal_from_gradient(gx, gy), packed);
            out[x] = packed;
        }
    }
}

template <typename SrcView, typename DstView>
void parallel_make_normal_map(const SrcView& src, const DstView& dst)
{
    using fn_t = parallel_make_normal_map_fn<SrcView, DstView>;
    const fn_t fn{src, dst};
    detail::parallel_for_rows(int(src.height()), {&fn, [](const void* body, const tbb::blocked_range<int>& rows) {
                                  (*static_cast<const fn_t*>(body))(rows);
                              }});
}

} // namespace gilext
