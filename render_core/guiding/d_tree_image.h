#pragma once

// The debug picture of a leaf's directional distribution: 100000 directions drawn from
// its sampling tree, binned by azimuth (rows) and polar angle (columns, −z pole on the
// left) as a density per solid angle, then colour-coded from blue through green and
// yellow to red. The side is 4^depth pixels, at most 128.

#include "vorta_ns.h"

#include "guiding/d_tree_wrapper.h"

#include "imaging/pixel_types.h"

#include <boost/shared_ptr.hpp>

namespace VORTA_NS::path_guiding {

int d_tree_image_size(const d_tree_wrapper_t& leaf);
boost::shared_ptr<gilext::any_image_t> render_d_tree_image(const d_tree_wrapper_t& leaf);

// The colour ramp: l = tanh(0.01·x) through blue, green, yellow, red.
gilext::rgb8_pixel_t d_tree_image_colour(float x);

} // namespace VORTA_NS::path_guiding
