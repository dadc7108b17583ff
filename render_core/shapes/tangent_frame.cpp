/*
 * Builds an orthonormal tangent pair for a normal by crossing it with whichever of x̂ and ŷ gives
 * the longer result.
 */
#include "shapes/tangent_frame.h"

namespace VORTA_NS {

using simd::float4;

tangent_pair_t tangent_frame(const float4& n) noexcept
{
    const float4 ax = simd::cross3(float4(1, 0, 0, 0), n);
    const float4 ay = simd::cross3(float4(0, 1, 0, 0), n);
    const float4 a = simd::normalize3(simd::dot3(ax, ax) > simd::dot3(ay, ay) ? ax : ay);
    const float4 b = simd::normalize3(simd::cross3(n, a));
    return {a, b};
}

} // namespace VORTA_NS
