#pragma once

// Images stored in square tiles of 2^L x 2^L pixels (L = 4: 16 x 16 = 256 pixels per tile).
//
// Tiles follow each other row of tiles after row of tiles; inside a tile the pixels of a row
// are consecutive and the rows follow each other, so image pixel (x, y) is element
//     ((y >> 4) * tiles_per_row + (x >> 4)) * 256 + (y & 15) * 16 + (x & 15)
// of the tile data (see tiled_deref_fn in "imaging/tiled_view.h"). Pixels of the last tile
// column and row beyond the width or height exist in memory but belong to no position.
//
// A tiled image owns its buffer and copies deeply; its views never own pixels. The
// alignment (default 64) places the first tile: data is the allocated block rounded up to
// a multiple of it (0 and 1 both mean no rounding). Images that the file readers fill use
// alignment 1 (the `recreate` default of any_image), images the render core makes itself 64.
//
// `any_tiled_image_t` is the dynamic image over the 13 pixel types in the order of
// `any_image_t`; its views are `any_tiled_image_view_t` and `any_tiled_image_const_view_t`.

#include "imaging/pixel_types.h"
#include "imaging/tiled_view.h"

#include <boost/gil/extension/dynamic_image/any_image.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace boost::gil {

template <typename Pixel, bool IsPlanar = false, typename Alloc = std::allocator<unsigned char>, int TileSizeLog2 = 4>
class tiled_image {
    static_assert(!IsPlanar, "tiled images are interleaved");

public:
    using allocator_type = Alloc;
    using value_type = Pixel;
    using deref_t = tiled_deref_fn<Pixel, IsPlanar, TileSizeLog2>;
    using const_deref_t = typename deref_t::const_t;
    using view_t = image_view<virtual_2d_locator<deref_t, false>>;
    using const_view_t = image_view<virtual_2d_locator<const_deref_t, false>>;
    using point_t = typename view_t::point_t;
    using coord_t = typename view_t::coord_t;
    using x_coord_t = coord_t;
    using y_coord_t = coord_t;

    static constexpr std::size_t tile_pixels = std::size_t(1) << (2 * TileSizeLog2);

    explicit tiled_image(std::size_t alignment = 64, const Alloc& alloc = Alloc())
        : _alignment(alignment), _alloc(alloc)
    {
        set_view({0, 0}, nullptr);
    }

    tiled_image(const point_t& dims, std::size_t alignment = 64, const Alloc& alloc = Alloc())
        : _alignment(alignment), _alloc(alloc)
    {
        allocate(dims);
    }

    tiled_image(x_coord_t width, y_coord_t height, std::size_t alignment = 64, const Alloc& alloc = Alloc())
        : tiled_image(point_t(width, height), alignment, alloc)
    {
    }

    tiled_image(const tiled_image& other) : _alignment(other._alignment), _alloc(other._alloc)
    {
        allocate(other.dimensions());
        try {
            copy_view(other.const_view_(), _view);
        } catch (...) {
            deallocate();
            throw;
        }
    }

    tiled_image(tiled_image&& other) noexcept : tiled_image(other._alignment, other._alloc) { swap(other); }

    ~tiled_image() { deallocate(); }

    tiled_image& operator=(const tiled_image& other)
    {
        if (this != &other) {
            tiled_image copy(other);
            swap(copy);
        }
        return *this;
    }

    tiled_image& operator=(tiled_image&& other) noexcept
    {
        tiled_image moved(std::move(other));
        swap(moved);
        return *this;
    }

    void swap(tiled_image& other) noexcept
    {
        using std::swap;
        swap(_view, other._view);
        swap(_memory, other._memory);
        swap(_alignment, other._alignment);
        swap(_alloc, other._alloc);
    }

    // A new buffer of the given size and alignment unless both are unchanged (then the pixels
    // stay); the pixels of a new buffer are uninitialised.
    void recreate(const point_t& dims, std::size_t alignment = 1)
    {
        if (dims == dimensions() && alignment == _alignment)
            return;
        tiled_image fresh(dims, alignment, _alloc);
        swap(fresh);
    }
    void recreate(x_coord_t width, y_coord_t height, std::size_t alignment = 1)
    {
        recreate(point_t(width, height), alignment);
    }

    const point_t& dimensions() const { return _view.dimensions(); }
    x_coord_t width() const { return _view.width(); }
    y_coord_t height() const { return _view.height(); }
    std::size_t alignment() const { return _alignment; }
    const unsigned char* memory() const { return _memory; }
    // The first pixel of tile 0. Read from the view's locator, which an empty image has
    // too, where xy_at(0, 0) would name a pixel it lacks.
    const Pixel* data() const { return _view.pixels().deref_fn().data; }
    Pixel* data() { return _view.pixels().deref_fn().data; }

    // Bytes the buffer of a width x height image takes from the allocator; throws
    // std::bad_array_new_length when the count does not fit.
    static std::size_t buffer_bytes(const point_t& dims, std::size_t alignment)
    {
        if (dims.x < 0 || dims.y < 0)
            throw std::bad_array_new_length();
        const std::size_t edge_mask = (std::size_t(1) << TileSizeLog2) - 1;
        const std::size_t tx = (std::size_t(dims.x) + edge_mask) >> TileSizeLog2;
        const std::size_t ty = (std::size_t(dims.y) + edge_mask) >> TileSizeLog2;
        const std::size_t max = std::numeric_limits<std::size_t>::max();
        const std::size_t per_tile = tile_pixels * sizeof(Pixel);
        if (tx != 0 && ty > max / tx)
            throw std::bad_array_new_length();
        const std::size_t tiles = tx * ty;
        if (tiles != 0 && per_tile > max / tiles)
            throw std::bad_array_new_length();
        const std::size_t pad = alignment > 0 ? alignment - 1 : 0;
        if (tiles * per_tile > max - pad)
            throw std::bad_array_new_length();
        return tiles * per_tile + pad;
    }

    const view_t& view_() { return _view; }
    const_view_t const_view_() const
    {
        using locator = typename const_view_t::locator;
        const auto& l = _view.pixels();
        return const_view_t(_view.dimensions(), locator(l.pos(), l.step(), const_deref_t(l.deref_fn())));
    }

private:
    void set_view(const point_t& dims, Pixel* data)
    {
        using locator = typename view_t::locator;
        _view = view_t(dims, locator(point_t(0, 0), point_t(1, 1), deref_t(dims.x, dims.y, data)));
    }

    void allocate(const point_t& dims)
    {
        const std::size_t bytes = buffer_bytes(dims, _alignment);
        _memory = bytes ? _alloc.allocate(bytes) : nullptr;
        unsigned char* data = _memory;
        if (_memory && _alignment > 1) {
            const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(_memory);
            data += (_alignment - address % _alignment) % _alignment;
        }
        set_view(dims, reinterpret_cast<Pixel*>(data));
    }

    void deallocate() noexcept
    {
        if (_memory) {
            _alloc.deallocate(_memory, buffer_bytes(dimensions(), _alignment));
            _memory = nullptr;
        }
    }

    template <typename SrcView, typename DstView>
    static void copy_view(const SrcView& src, const DstView& dst)
    {
        for (std::ptrdiff_t y = 0; y < src.height(); ++y) {
            auto s = src.x_at(0, y);
            auto d = dst.x_at(0, y);
            for (std::ptrdiff_t x = 0; x < src.width(); ++x, ++s, ++d)
                *d = *s;
        }
    }

    view_t _view;
    unsigned char* _memory = nullptr;
    std::size_t _alignment = 64;
    Alloc _alloc;
};

template <typename Pixel, bool IsPlanar, typename Alloc, int L>
void swap(tiled_image<Pixel, IsPlanar, Alloc, L>& a, tiled_image<Pixel, IsPlanar, Alloc, L>& b) noexcept
{
    a.swap(b);
}

// The views of an image: origin (0, 0), steps (1, 1).
template <typename Pixel, bool IsPlanar, typename Alloc, int L>
const typename tiled_image<Pixel, IsPlanar, Alloc, L>::view_t& view(tiled_image<Pixel, IsPlanar, Alloc, L>& img)
{
    return img.view_();
}
template <typename Pixel, bool IsPlanar, typename Alloc, int L>
typename tiled_image<Pixel, IsPlanar, Alloc, L>::const_view_t const_view(const tiled_image<Pixel, IsPlanar, Alloc, L>& img)
{
    return img.const_view_();
}

template <typename Pixel, bool IsPlanar, typename Alloc, int L>
struct num_channels<tiled_image<Pixel, IsPlanar, Alloc, L>> : num_channels<Pixel> {};

} // namespace boost::gil

namespace gilext {

using boost::gil::tiled_image;

template <typename P>
using tiled_image_of = gil::tiled_image<P, false, std::allocator<unsigned char>, tile_size_log2>;

// The dynamic tiled image, alternatives in the order of `pixel_types`. Default: an empty
// gray8 image with alignment 64.
using any_tiled_image_t = boost::mp11::mp_rename<per_pixel_type<tiled_image_of>, gil::any_image>;

static_assert(std::is_same_v<any_tiled_image_t::view_t, any_tiled_image_view_t>);
static_assert(std::is_same_v<any_tiled_image_t::const_view_t, any_tiled_image_const_view_t>);

// A mip chain: level 0 the largest; shared read-only once built.
using tiled_levels_t = std::vector<boost::shared_ptr<any_tiled_image_t>>;

// Bytes per pixel of alternative `index` (0..12).
inline std::size_t pixel_bytes(int index)
{
    return visit_pixel_type(index, [](auto t) { return sizeof(typename decltype(t)::type); });
}

} // namespace gilext
