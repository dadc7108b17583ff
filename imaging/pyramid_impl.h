/*
 * Copies the source into an owned image, then loops: resample the width, then the height (through
 * quarter-turned views, so the x resampler serves both axes), to the power-of-two targets; keep
 * the result; halve the targets; stop once a 1 x 1 level is kept. The kept images are moved into
 * `levels` last.
 */
#pragma once

// The pyramid builder as a template, for the files that instantiate it.

#include "imaging/parallel_tiled_copy.h"
#include "imaging/pyramid.h"
#include "imaging/rescale.h"

#include <memory>

namespace gilext::detail {

template <typename P>
void make_pyramid_impl(const const_view_of<P>& src, int x_edge, int y_edge, std::vector<image_of<P>>& levels)
{
    using image_t = image_of<P>;
    if (src.width() < 1 || src.height() < 1) return;

    auto level = std::make_shared<image_t>(src.width(), src.height(), 0);
    parallel_tiled_copy_pixels(src, gil::view(*level));

    std::uint32_t w = power_of_two_at_least(std::uint32_t(src.width()));
    std::uint32_t h = power_of_two_at_least(std::uint32_t(src.height()));
    std::vector<std::shared_ptr<image_t>> work;
    for (;;) {
        // A side already at its target is not resampled, so a source with power-of-two sides
        // becomes the first level as copied. Example: 5 x 3 gives targets 8 x 4, then levels 8 x
        // 4, 4 x 2, 2 x 1 and 1 x 1.
        if (std::uint32_t(level->width()) != w) {
            auto next = std::make_shared<image_t>(std::ptrdiff_t(w), level->height(), 0);
            rescale_x(gil::const_view(*level), gil::view(*next), x_edge);
            level = next;
        }
        if (std::uint32_t(level->height()) != h) {
            auto next = std::make_shared<image_t>(level->width(), std::ptrdiff_t(h), 0);
            rescale_x(const_step_view_of<P>(gil::rotated90ccw_view(gil::const_view(*level))),
                step_view_of<P>(gil::rotated90ccw_view(gil::view(*next))), y_edge);
            level = next;
        }
        work.push_back(level);
        if (level->width() == 1 && level->height() == 1) break;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    levels.resize(work.size());
    // Swapping moves the pixel buffers without copying them, and whatever `levels` held before is
    // replaced.
    for (std::size_t i = 0; i < work.size(); ++i) levels[i].swap(*work[i]);
}

} // namespace gilext::detail

namespace gilext {

template <typename P>
void make_pyramid(const const_view_of<P>& src, int x_edge, int y_edge, std::vector<image_of<P>>& levels)
{
    detail::make_pyramid_impl<P>(src, x_edge, y_edge, levels);
}

} // namespace gilext

#define GILEXT_INSTANTIATE_PYRAMID(P) \
    template void make_pyramid<P>(const const_view_of<P>&, int, int, std::vector<image_of<P>>&);
