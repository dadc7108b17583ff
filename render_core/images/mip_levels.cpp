#include "images/mip_levels.h"

#include "imaging/parallel_tiled_copy.h"
#include "imaging/pyramid.h"
#include "imaging/rescale.h"
#include "sys/large_block.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>

namespace VORTA_NS {

namespace {

// A block of pixels without construction (the levels are written before they are read).
template <typename P>
struct pixel_block {
    explicit pixel_block(std::size_t count) : pixels(static_cast<P*>(sys::allocate_large(count * sizeof(P))))
    {
        if (!pixels)
            throw std::bad_alloc();
    }
    ~pixel_block() { sys::free_large(pixels); }
    pixel_block(const pixel_block&) = delete;
    pixel_block& operator=(const pixel_block&) = delete;

    // A packed width x height view at the start of the block.
    gilext::view_of<P> view(std::ptrdiff_t width, std::ptrdiff_t height) const
    {
        return boost::gil::interleaved_view(width, height, pixels, std::ptrdiff_t(sizeof(P)) * width);
    }

    P* pixels;
};

template <typename P>
void rescale_rows(const gilext::view_of<P>& src, const gilext::view_of<P>& dst, int edge)
{
    gilext::rescale_x(gilext::const_view_of<P>(src), dst, edge);
}

template <typename P>
void rescale_columns(const gilext::view_of<P>& src, const gilext::view_of<P>& dst, int edge)
{
    gilext::rescale_x(gilext::const_step_view_of<P>(boost::gil::rotated90ccw_view(gilext::const_view_of<P>(src))),
                      gilext::step_view_of<P>(boost::gil::rotated90ccw_view(dst)), edge);
}

// The chain as the power-of-two pyramid makes it (each level resampled along x, then along
// y, from the level before it, with the same rescale calls and so the same bits), but on
// two scratch blocks allocated once: each resampling step reads one and writes the other.
// Each level is copied into its tiled image, the one allocation per level, in parallel as
// soon as it is made.
template <typename P>
void build_levels(const gilext::tiled_image_of<P>& image, int boundary_x, int boundary_y,
                  gilext::tiled_levels_t& levels)
{
    // An empty image has no chain; it has no last row either, where the flipped view starts.
    const std::ptrdiff_t w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) {
        levels.clear();
        return;
    }
    const auto flipped = boost::gil::flipped_up_down_view(boost::gil::const_view(image));
    std::ptrdiff_t target_w = std::ptrdiff_t(gilext::power_of_two_at_least(std::uint32_t(w)));
    std::ptrdiff_t target_h = std::ptrdiff_t(gilext::power_of_two_at_least(std::uint32_t(h)));
    const std::size_t largest = std::size_t(std::max(w, target_w)) * std::size_t(std::max(h, target_h));
    pixel_block<P> blocks[2] = {pixel_block<P>(largest), pixel_block<P>(largest)};
    int current = 0; // the block of the current level; the other one is free

    gilext::view_of<P> level = blocks[current].view(w, h);
    gilext::parallel_tiled_copy_pixels(flipped, level);

    gilext::tiled_levels_t chain;
    for (;;) {
        if (level.width() != target_w) {
            const int next = 1 - current;
            const auto out = blocks[next].view(target_w, level.height());
            rescale_rows<P>(level, out, boundary_x);
            level = out;
            current = next;
        }
        if (level.height() != target_h) {
            const int next = 1 - current;
            const auto out = blocks[next].view(level.width(), target_h);
            rescale_columns<P>(level, out, boundary_y);
            level = out;
            current = next;
        }
        gilext::tiled_image_of<P> tiled(level.dimensions(), 64);
        sys::advise_huge_pages(tiled.memory(), gilext::tiled_image_of<P>::buffer_bytes(level.dimensions(), 64));
        gilext::parallel_tiled_copy_pixels(gilext::const_view_of<P>(level), boost::gil::view(tiled));
        chain.push_back(boost::make_shared<gilext::any_tiled_image_t>(std::move(tiled)));
        if (level.width() == 1 && level.height() == 1)
            break;
        if (target_w > 1)
            target_w /= 2;
        if (target_h > 1)
            target_h /= 2;
    }
    levels.swap(chain);
}

} // namespace

void build_mip_levels(const boost::shared_ptr<gilext::any_tiled_image_t>& image, int boundary_x, int boundary_y,
                      gilext::tiled_levels_t& levels)
{
    if (!image)
        throw std::invalid_argument("build_mip_levels: no image");
    gilext::with_alternative(*image, [&](auto, const auto& typed) {
        using pixel_t = typename std::remove_cvref_t<decltype(typed)>::value_type;
        build_levels<pixel_t>(typed, boundary_x, boundary_y, levels);
    });
}

} // namespace VORTA_NS
