#pragma once

// Views of images stored in square tiles (16 x 16 pixels for every image of the library).
//
// A tiled view is a Boost.GIL view over a `virtual_2d_locator` whose dereference function,
// `boost::gil::tiled_deref_fn`, finds image pixel (X, Y) at element
//     ((Y >> L) * tiles_per_row + (X >> L)) * 2^(2L) + (Y & (2^L - 1)) * 2^L + (X & (2^L - 1))
// of the tile data (L = 4: tiles of 256 pixels stored row of tiles after row of tiles, each
// tile row by row). The locator's position and step make origin and steps explicit, so
// Boost.GIL's sub-image, flipped and colour-converted views apply unchanged.
// `any_tiled_image_view_t` is the dynamic view over the 13 pixel types in the order of
// `any_image_view_t`. The storage class that owns tile data builds its views with
// `make_tiled_view`.

#include "imaging/pixel_types.h"

#include <boost/gil/virtual_locator.hpp>

#include <cstddef>
#include <cstdint>

namespace boost::gil {

template <typename Pixel, bool IsPlanar, int TileSizeLog2>
struct tiled_deref_fn {
    static_assert(!IsPlanar, "tiled images are interleaved");
    static constexpr int tile_size_log2 = TileSizeLog2;
    static constexpr std::ptrdiff_t tile_mask = (std::ptrdiff_t(1) << TileSizeLog2) - 1;

    using pixel_type = std::remove_const_t<Pixel>;
    using point_t = point<std::ptrdiff_t>;
    using const_t = tiled_deref_fn<const pixel_type, IsPlanar, TileSizeLog2>;
    using value_type = pixel_type;
    using reference = Pixel&;
    using const_reference = const pixel_type&;
    using argument_type = point_t;
    using result_type = reference;
    static constexpr bool is_mutable = !std::is_const_v<Pixel>;

    std::ptrdiff_t width = 0;
    std::ptrdiff_t height = 0;
    Pixel* data = nullptr;
    std::uint64_t tiles_per_row = 0;

    tiled_deref_fn() = default;
    tiled_deref_fn(std::ptrdiff_t w, std::ptrdiff_t h, Pixel* d)
        : width(w), height(h), data(d), tiles_per_row(std::uint64_t((w + tile_mask) >> TileSizeLog2))
    {
    }
    // The read-only form of a mutable tile access.
    template <typename Other, std::enable_if_t<std::is_same_v<const Other, Pixel> && !std::is_same_v<Other, Pixel>, int> = 0>
    tiled_deref_fn(const tiled_deref_fn<Other, IsPlanar, TileSizeLog2>& o)
        : width(o.width), height(o.height), data(o.data), tiles_per_row(o.tiles_per_row)
    {
    }

    // Element of the tile data that holds image pixel (x, y).
    std::ptrdiff_t element(std::ptrdiff_t x, std::ptrdiff_t y) const
    {
        const std::ptrdiff_t tile = (y >> TileSizeLog2) * std::ptrdiff_t(tiles_per_row) + (x >> TileSizeLog2);
        return (tile << (2 * TileSizeLog2)) + ((y & tile_mask) << TileSizeLog2) + (x & tile_mask);
    }

    result_type operator()(const point_t& p) const { return data[element(p.x, p.y)]; }
};

} // namespace boost::gil

namespace gilext {

inline constexpr int tile_size_log2 = 4;
inline constexpr int tile_size = 1 << tile_size_log2;

template <typename P>
using tiled_deref_of = gil::tiled_deref_fn<P, false, tile_size_log2>;
template <typename P>
using tiled_view_of = gil::image_view<gil::virtual_2d_locator<tiled_deref_of<P>, false>>;
template <typename P>
using tiled_const_view_of = gil::image_view<gil::virtual_2d_locator<tiled_deref_of<const P>, false>>;
template <typename P>
using tiled_transposed_view_of = gil::image_view<gil::virtual_2d_locator<tiled_deref_of<P>, true>>;

using any_tiled_image_view_t = boost::mp11::mp_rename<per_pixel_type<tiled_view_of>, gil::any_image_view>;
using any_tiled_image_const_view_t = boost::mp11::mp_rename<per_pixel_type<tiled_const_view_of>, gil::any_image_view>;

// Number of pixels the tile data of a width x height image holds (whole tiles).
inline std::size_t tiled_pixel_count(std::ptrdiff_t width, std::ptrdiff_t height)
{
    const std::size_t tx = std::size_t((width + tile_size - 1) >> tile_size_log2);
    const std::size_t ty = std::size_t((height + tile_size - 1) >> tile_size_log2);
    return tx * ty * std::size_t(tile_size * tile_size);
}

// The view of a whole tiled image: origin (0, 0), steps (1, 1).
template <typename P>
tiled_view_of<P> make_tiled_view(P* data, std::ptrdiff_t width, std::ptrdiff_t height)
{
    using locator = typename tiled_view_of<P>::locator;
    return tiled_view_of<P>(width, height, locator({0, 0}, {1, 1}, tiled_deref_of<P>(width, height, data)));
}

// The same view turned upside down: view row y reads image row height - 1 - y.
any_tiled_image_view_t flipped_up_down_view(const any_tiled_image_view_t& v);

} // namespace gilext
