#pragma once

// Normal maps from height images.
//
// `parallel_make_normal_map(src, dst)` reads the heights of `src` (the float luminance of
// each pixel, any of the 13 pixel types) and writes into `dst` (any of the 13 types) the
// unit normal of the height field, each component mapped from [-1, 1] to [0, 1]: a 3x3
// Sobel gradient that wraps around at the borders, so the map tiles like its source.
// The red channel is the normal's component along +x (image columns, the texture's +u),
// the green channel its component along +y (toward later rows); a flat area gives
// (0.5, 0.5, 1). A bump's normals lean away from it: left of a peak red drops below 0.5.
//
// Usage (the caller keeps both images alive and sizes `dst` at least as large as `src`):
//
//     any_image_t normals = make_any_image(rgb8_index, w, h);
//     parallel_make_normal_map(gil::const_view(heights), gil::view(normals));
//
// The call runs the rows on oneTBB's threads and returns when all are written. Every pair
// of pixel types is accepted; nothing is reported. The kernels for the linear and the
// tiled views of this library are compiled once (split by source type); other view types
// include "imaging/normal_map_kernel.h" to instantiate them.

#include "imaging/pixel_types.h"
#include "imaging/tiled_view.h"

#include <boost/variant2/variant.hpp>
#include <tbb/blocked_range.h>

namespace gilext {

// The body of one normal-map run: one call writes the destination rows of its block.
template <typename SrcView, typename DstView>
struct parallel_make_normal_map_fn {
    const SrcView& src;
    const DstView& dst;

    void operator()(const tbb::blocked_range<int>& rows) const;
};

namespace detail {

// A pair's functor behind one row-body type, so that the parallel loop is compiled once
// rather than for each of the 338 pairs. Copying it (as oneTBB does per task) copies two
// pointers.
struct normal_map_rows_t {
    const void* body;
    void (*run)(const void* body, const tbb::blocked_range<int>& rows);

    void operator()(const tbb::blocked_range<int>& rows) const { run(body, rows); }
};

// tbb::parallel_for over rows [0, height) with grain 1 and the automatic partitioner, under
// the task-group context oneTBB makes for the loop; returns when all rows are done. No task
// starts when height <= 0.
void parallel_for_rows(int height, const normal_map_rows_t& rows);

} // namespace detail

// Typed: writes the normal map of `src` into `dst` in parallel over the rows of `src`.
template <typename SrcView, typename DstView>
void parallel_make_normal_map(const SrcView& src, const DstView& dst);

// Dynamic, over the linear or the tiled views of the library: picks the kernel of the two
// held pixel types.
void parallel_make_normal_map(const any_image_const_view_t& src, const any_image_view_t& dst);
void parallel_make_normal_map(const any_tiled_image_const_view_t& src, const any_tiled_image_view_t& dst);

// Dynamic, over any two view variants (the source's alternative first, then the destination's).
template <typename... SrcViews, typename... DstViews>
void parallel_make_normal_map(const gil::any_image_view<SrcViews...>& src, const gil::any_image_view<DstViews...>& dst)
{
    boost::variant2::visit([](const auto& s, const auto& d) { parallel_make_normal_map(s, d); }, src, dst);
}

// The 169 linear and 169 tiled pairs are instantiated in normal_map_<channel>.cpp.
#define GILEXT_NORMAL_MAP_FOR_DESTINATIONS(X, S)                                                  \
    X(S, gray8) X(S, rgbe8) X(S, rgb8) X(S, rgba8) X(S, gray16) X(S, rgb16) X(S, rgba16)          \
    X(S, rgb16f) X(S, rgba16f) X(S, gray32f) X(S, rgb32f) X(S, rgba32f) X(S, gray16f)

#define GILEXT_NORMAL_MAP_LINEAR_PAIR(PREFIX, S, D)                                               \
    PREFIX template struct parallel_make_normal_map_fn<S##c_view_t, D##_view_t>;                  \
    PREFIX template void parallel_make_normal_map<S##c_view_t, D##_view_t>(const S##c_view_t&,     \
                                                                           const D##_view_t&);

#define GILEXT_NORMAL_MAP_TILED_PAIR(PREFIX, S, D)                                                \
    PREFIX template struct parallel_make_normal_map_fn<tiled_const_view_of<S##_pixel_t>,           \
                                                       tiled_view_of<D##_pixel_t>>;                \
    PREFIX template void parallel_make_normal_map<tiled_const_view_of<S##_pixel_t>,                \
                                                  tiled_view_of<D##_pixel_t>>(                     \
        const tiled_const_view_of<S##_pixel_t>&, const tiled_view_of<D##_pixel_t>&);

#define GILEXT_NORMAL_MAP_EXTERN_PAIR(S, D)                                                       \
    GILEXT_NORMAL_MAP_LINEAR_PAIR(extern, S, D) GILEXT_NORMAL_MAP_TILED_PAIR(extern, S, D)
#define GILEXT_NORMAL_MAP_DECLARE_SOURCE(S) GILEXT_NORMAL_MAP_FOR_DESTINATIONS(GILEXT_NORMAL_MAP_EXTERN_PAIR, S)

GILEXT_NORMAL_MAP_DECLARE_SOURCE(gray8)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgbe8)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgb8)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgba8)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(gray16)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgb16)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgba16)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgb16f)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgba16f)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(gray32f)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgb32f)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(rgba32f)
GILEXT_NORMAL_MAP_DECLARE_SOURCE(gray16f)

#undef GILEXT_NORMAL_MAP_DECLARE_SOURCE
#undef GILEXT_NORMAL_MAP_EXTERN_PAIR

} // namespace gilext
