#pragma once

// The power-of-two mip chain of an image: level 0 at the smallest powers of two not below
// the image's sides, each further level halving every side above 1, the last 1 x 1. Every
// level is made from the image turned upside down, so row 0 of a level is the picture's
// bottom row; each level is an image of its own (alignment 64) in the source's layout.

#include "vorta_ns.h"

#include "imaging/tiled_image.h"

#include <boost/shared_ptr.hpp>

namespace VORTA_NS {

// boundary_x, boundary_y: the rescale's edge modes (1 wraps, 0 clamps, others drop taps).
// `levels` receives exactly the chain; an image without pixels gives an empty chain.
void build_mip_levels(const boost::shared_ptr<gilext::any_tiled_image_t>& image, int boundary_x, int boundary_y,
                      gilext::tiled_levels_t& levels);

} // namespace VORTA_NS
