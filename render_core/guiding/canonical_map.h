#pragma once

// The equal-area map between directions and the unit square on which the directional
// quadtrees live: u = (cos θ + 1)/2, v = φ/(2π), z the polar axis. A density p over the
// square is the density p/(4π) over solid angle.

#include "vorta_ns.h"

#include "math/constants.h"
#include "math/vec.h"

namespace VORTA_NS::path_guiding {

// A direction with a non-finite component maps to (0, 0).
math::vec2f canonical_point(const math::vec3f& direction);
math::vec3f canonical_direction(const math::vec2f& point);

} // namespace VORTA_NS::path_guiding
