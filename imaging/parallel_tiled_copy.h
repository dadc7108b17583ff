#pragma once

// Copies a view into another in blocks of 16 x 16 pixels, handing whole rows of blocks to
// the oneTBB workers. A block of a tiled source lies in one tile (in two when the view is
// turned upside down), so tiled sources are read tile by tile. What a source pixel reads as
// is the source view's business: a plain view copies exactly, a colour-converted view
// converts on the way (`convert_pixel`).

#include "imaging/parallel_copy.h"

#include <algorithm>

namespace gilext {

namespace detail {

template <typename SrcView, typename DstView, int TileSizeLog2>
struct parallel_tiled_copy_pixels_fn {
    const SrcView& src;
    const DstView& dst;

    void operator()(const tbb::blocked_range<int>& block_rows) const
    {
        constexpr int edge = 1 << TileSizeLog2;
        const int w = int(src.width()), h = int(src.height());
        const int block_columns = (w + edge - 1) >> TileSizeLog2;
        for (int by = block_rows.begin(); by < block_rows.end(); ++by) {
            const int y_end = std::min(edge * by + edge, h);
            for (int bx = 0; bx < block_columns; ++bx) {
                const int x0 = edge * bx, x_end = std::min(x0 + edge, w);
                for (int y = edge * by; y < y_end; ++y) {
                    auto s = src.x_at(x0, y);
                    auto d = dst.x_at(x0, y);
                    for (int x = x0; x < x_end; ++x, ++s, ++d) {
                        typename DstView::value_type out;
                        convert_pixel(typename SrcView::value_type(*s), out);
                        *d = out;
                    }
                }
            }
        }
    }
};

} // namespace detail

// Every pixel of src into the same position of dst, in 16 x 16 blocks, rows of blocks in
// parallel. Width and height must stay below 2^31 - 15.
template <typed_view SrcView, typed_view DstView>
void parallel_tiled_copy_pixels(const SrcView& src, const DstView& dst)
{
    constexpr int log2 = tile_size_log2;
    const int block_rows = (int(src.height()) + (1 << log2) - 1) >> log2;
    detail::parallel_rows(block_rows, detail::parallel_tiled_copy_pixels_fn<SrcView, DstView, log2>{src, dst});
}

// The dynamic form: the typed form for the alternative src holds.
template <typename... Views, typed_view DstView>
void parallel_tiled_copy_pixels(const gil::any_image_view<Views...>& src, const DstView& dst)
{
    with_alternative(src, [&](auto, const auto& alt) { parallel_tiled_copy_pixels(alt, dst); });
}

// Tiled views of any of the 13 types read as rgb8 (the texture preview's copy).
void parallel_tiled_copy_pixels(const any_color_converted_view<rgb8_pixel_t, any_tiled_image_view_t>& src,
    const rgb8_view_t& dst);

} // namespace gilext
