#pragma once

// The rescale drivers and the run-time dispatch as templates over the view types, for the
// files that instantiate them (the plain and step views here, tiled views elsewhere).

#include "imaging/parallel_copy.h"
#include "imaging/rescale.h"
#include "imaging/rescale_row.h"
#include "imaging/simd_level.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace gilext {

namespace detail {

// Lanes per pixel: 1 for gray, 3 for rgb under width tag 4, else 4.
template <typename P, int W>
inline constexpr int rescale_lanes = pixel_traits<P>::model == colour_model::gray ? 1
    : pixel_traits<P>::model == colour_model::rgb && W == 4                      ? 3
                                                                                 : 4;

// A pixel as float lanes: channels as fractions of their maximum (half and float as they
// are), rgbe decoded without limit; a lane a pixel lacks is 1.0.
template <int L, typename P>
inline void to_lanes(const P& p, float* v)
{
    using T = pixel_traits<P>;
    using C = typename T::channel_type;
    if constexpr (T::model == colour_model::rgbe) {
        const float s = rgbe_scale(bits8_t(p[3]));
        for (int c = 0; c < 3; ++c) v[c] = channel_to_float(bits8_t(p[c])) * s;
        v[3] = 1.0f;
    } else {
        for (int c = 0; c < T::channels; ++c) v[c] = channel_to_float(C(p[c]));
        if constexpr (L > T::channels) v[L - 1] = 1.0f;
    }
}

template <typename P>
inline void from_lanes(const float* a, P& p)
{
    using T = pixel_traits<P>;
    using C = typename T::channel_type;
    if constexpr (T::model == colour_model::rgbe) {
        rgb32f_to_rgbe8(rgb32f_pixel_t(float32_t{a[0]}, float32_t{a[1]}, float32_t{a[2]}), p);
    } else {
        // NaN payloads depend on operand order, which the compiled forms may differ in: every
        // NaN is written as the one quiet NaN, so that all variants agree bit for bit.
        for (int c = 0; c < T::channels; ++c) p[c] = float_to_channel<C>(a[c] == a[c] ? a[c] : std::numeric_limits<float>::quiet_NaN());
    }
}

// The table of one rescale: weights and the resolved source column of every tap.
template <int L>
struct rescale_table {
    rescale_taps<L> taps;
    std::vector<int> columns; // 4 per destination column, -1 for a dropped tap

    rescale_table(int src_width, int dst_width, int edge)
    {
        make_rescale_taps(taps, src_width, dst_width);
        columns.resize(std::size_t(std::max(dst_width, 0)) * 4);
        const float r = float(src_width) / float(dst_width);
        for (int x = 0; x < dst_width; ++x) {
            const int t0 = rescale_first_column(x, r);
            for (int k = 0; k < 4; ++k) columns[std::size_t(4 * x + k)] = rescale_source_column(t0 + k, src_width, edge);
        }
    }
};

template <typename Src, typename Dst, int Taps, int S, int W>
struct parallel_tiled_rescale_x_fn {
    static constexpr int L = rescale_lanes<typename Dst::value_type, W>;

    const Src& src;
    const Dst& dst;
    int edge;
    const rescale_table<L>& table;

    // A band is decoded, filtered and encoded 16 rows at a time, column by column across the
    // rows, so that the quarter-turned views of a pass along y read and write the image 16
    // neighbouring pixels at a time instead of one column after another.
    void operator()(const tbb::blocked_range<int>& bands) const
    {
        const std::ptrdiff_t w = std::max<std::ptrdiff_t>(src.width(), 0), wd = std::max<std::ptrdiff_t>(dst.width(), 0);
        const int h = int(dst.height());
        std::vector<float> in(std::size_t(16 * w * L)), out(std::size_t(16 * wd * L));
        const rescale_row_kernel kernel = rescale_row_kernel_for(S, L);
        for (int b = bands.begin(); b < bands.end(); ++b) {
            const int y0 = 16 * b, rows = std::min(16, h - y0);
            std::array<typename Src::x_iterator, 16> s;
            std::array<typename Dst::x_iterator, 16> d;
            for (int r = 0; r < rows; ++r) {
                s[std::size_t(r)] = src.row_begin(y0 + r);
                d[std::size_t(r)] = dst.row_begin(y0 + r);
            }
            for (std::ptrdiff_t x = 0; x < w; ++x)
                for (int r = 0; r < rows; ++r, ++s[std::size_t(r - 1)])
                    to_lanes<L>(typename Src::value_type(*s[std::size_t(r)]), in.data() + (r * w + x) * L);
            for (int r = 0; r < rows; ++r)
                kernel(rescale_row{in.data() + r * w * L, out.data() + r * wd * L, table.taps.data(), table.columns.data(), int(wd)});
            for (std::ptrdiff_t x = 0; x < wd; ++x)
                for (int r = 0; r < rows; ++r, ++d[std::size_t(r - 1)]) {
                    typename Dst::value_type p;
                    from_lanes(out.data() + (r * wd + x) * L, p);
                    *d[std::size_t(r)] = p;
                }
        }
    }
};

template <typename It>
std::uintptr_t first_pixel_address(It it)
{
    if constexpr (std::is_pointer_v<It>) return reinterpret_cast<std::uintptr_t>(it);
    else return first_pixel_address(it.base());
}

template <typename View>
std::int32_t layout_class_of(const View& v)
{
    using P = typename View::value_type;
    constexpr bool step_view = !std::is_pointer_v<typename View::x_iterator>;
    // The view's own locator: valid for an empty view too, unlike a pixel position.
    const auto& loc = v.pixels();
    return rescale_layout_class(v.width(), v.height(), std::int64_t(sizeof(P)), std::int64_t(gil::memunit_step(loc.x())),
        std::int64_t(loc.row_size()), step_view, first_pixel_address(loc.x()));
}

} // namespace detail

template <int S, int W, typename SrcView, typename DstView>
void parallel_tiled_rescale_x(const SrcView& src, const DstView& dst, int edge)
{
    constexpr int L = detail::rescale_lanes<typename DstView::value_type, W>;
    const detail::rescale_table<L> table(int(src.width()), int(dst.width()), edge);
    const int bands = (int(dst.height()) + 15) >> 4;
    detail::parallel_rows(bands, detail::parallel_tiled_rescale_x_fn<SrcView, DstView, 4, S, W>{src, dst, edge, table});
}

template <typename SrcView, typename DstView>
rescale_variant select_rescale_variant(const SrcView& src, const DstView& dst)
{
    const int l = std::min({detail::layout_class_of(src), detail::layout_class_of(dst), 64});
    return choose_rescale_variant(simd_level(), l);
}

template <typename SrcView, typename DstView>
void rescale_x(const SrcView& src, const DstView& dst, int edge)
{
    const rescale_variant v = select_rescale_variant(src, dst);
    if (v == rescale_variant{1, 4}) parallel_tiled_rescale_x<1, 4>(src, dst, edge);
    else if (v == rescale_variant{1, 16}) parallel_tiled_rescale_x<1, 16>(src, dst, edge);
    else if (v == rescale_variant{2, 4}) parallel_tiled_rescale_x<2, 4>(src, dst, edge);
    else if (v == rescale_variant{2, 16}) parallel_tiled_rescale_x<2, 16>(src, dst, edge);
    else if (v == rescale_variant{2, 32}) parallel_tiled_rescale_x<2, 32>(src, dst, edge);
    else parallel_tiled_rescale_x<0, 4>(src, dst, edge);
}

// Explicit instantiation of the dispatch (and with it all six variants) for pixel type P.
#define GILEXT_INSTANTIATE_RESCALE(P)                                                            \
    template void rescale_x(const const_view_of<P>&, const view_of<P>&, int);                    \
    template void rescale_x(const const_step_view_of<P>&, const step_view_of<P>&, int);          \
    template rescale_variant select_rescale_variant(const const_view_of<P>&, const view_of<P>&); \
    template rescale_variant select_rescale_variant(const const_step_view_of<P>&, const step_view_of<P>&); \
    GILEXT_INSTANTIATE_RESCALE_VARIANT(P, 0, 4)                                                  \
    GILEXT_INSTANTIATE_RESCALE_VARIANT(P, 1, 4)                                                  \
    GILEXT_INSTANTIATE_RESCALE_VARIANT(P, 1, 16)                                                 \
    GILEXT_INSTANTIATE_RESCALE_VARIANT(P, 2, 4)                                                  \
    GILEXT_INSTANTIATE_RESCALE_VARIANT(P, 2, 16)                                                 \
    GILEXT_INSTANTIATE_RESCALE_VARIANT(P, 2, 32)

#define GILEXT_INSTANTIATE_RESCALE_VARIANT(P, S, W)                                                      \
    template void parallel_tiled_rescale_x<S, W>(const const_view_of<P>&, const view_of<P>&, int);           \
    template void parallel_tiled_rescale_x<S, W>(const const_step_view_of<P>&, const step_view_of<P>&, int);

} // namespace gilext
