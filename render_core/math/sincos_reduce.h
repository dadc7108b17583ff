#pragma once

#include "vorta_ns.h"

#include "simd/float4.h"

namespace VORTA_NS::math {

// Argument reduction for the four-lane sine and cosine: x = k·π/2 + r with |r| ≤ π/4
// (up to rounding) and q = k mod 4 as a float. Lanes must be non-negative (callers pass
// |x|). Small arguments take a three-part Cody-Waite subtraction; when any lane exceeds
// 128·π/2 every lane is reduced exactly in double precision (Payne-Hanek). A lane of +∞
// (or NaN) gives r = NaN and q = 0. The caller evaluates its polynomials on r and picks
// and signs them by q.
struct reduced_angle_t {
    simd::float4 r;
    simd::float4 q;
};

reduced_angle_t sincos_reduce(const simd::float4& x) noexcept;

// One lane of the exact reduction: returns r (rounded to double) and writes k mod 4.
double rem_pio2(float x, int& quadrant) noexcept;

} // namespace VORTA_NS::math
