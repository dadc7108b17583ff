#pragma once

// Power-of-two pyramids: the source brought to power-of-two sides (the smallest at or above
// each side), then halved again and again down to 1 x 1, a side that reached 1 staying 1.
// Each level is resampled from the level before it with the four-tap rescale, along x on
// plain views and along y on quarter-turned step views.

#include "imaging/pixel_types.h"

#include <vector>

namespace gilext {

// Levels of `src`, largest first. A source without pixels leaves `levels` as it was.
// Instantiated for the const views of the 13 pixel types.
template <typename P>
void make_pyramid(const const_view_of<P>& src, int x_edge, int y_edge, std::vector<image_of<P>>& levels);

// The same for an image of any pixel type; every level an any_image_t of the source's type.
// A source without pixels leaves `levels` empty.
void make_pyramid_levels(const any_image_view_t& src, int x_edge, int y_edge, std::vector<any_image_t>& levels);

// The smallest power of two at or above n (1 for n <= 1).
std::uint32_t power_of_two_at_least(std::uint32_t n);

} // namespace gilext
