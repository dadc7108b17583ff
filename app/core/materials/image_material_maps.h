#pragma once

// The maps a material made from a single image derives from it: a normal map from the
// image's brightness and, for an image with a fourth channel, a mask from that channel.

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

namespace app {

// An 8-bit RGB normal map of the image's size, the image's gray value taken as height
// (wrapping at the borders, so it tiles like its source): a flat image gives (128, 128, 255).
boost::shared_ptr<gilext::any_image_t> make_height_normal_map(const gilext::any_image_t& image);

// Whether the image has a fourth channel (RGBA of any depth, or RGBE's shared exponent).
bool has_fourth_channel(const gilext::any_image_t& image);

// That fourth channel as an 8-bit gray image of the image's size (the exponent byte for
// RGBE). The image must have one (has_fourth_channel).
boost::shared_ptr<gilext::any_image_t> make_fourth_channel_mask(const gilext::any_image_t& image);

} // namespace app
