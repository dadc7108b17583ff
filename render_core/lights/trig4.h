#pragma once

// Four-lane single-precision arc sine, arc cosine and cosine for the light BVH's importance
// estimates (Cephes' single-precision polynomials). Sampling and probability evaluation
// both use these, so their results agree bit for bit.

#include "vorta_ns.h"

#include "math/constants.h"
#include "math/sincos_reduce.h"
#include "simd/float4.h"

namespace VORTA_NS::math {

// asin t for t in [-1, 1]: for |t| > 0.5 through asin a = π/2 - 2·asin √((1 - a)/2).
inline simd::float4 asin(const simd::float4& t) noexcept
{
    using simd::float4;
    const float4 a = simd::abs(t);
    const float4 big = a > float4(0.5f);
    const float4 z_big = float4(0.5f) * (float4(1.0f) - a);
    const float4 z = simd::select(big, z_big, a * a);
    const float4 s = simd::select(big, simd::sqrt(z_big), a);
    // clang-format off
    const float4 p = (((float4(0.0421632f) * z + float4(0.024181312f)) * z + float4(0.045470025f)) * z +
                      float4(0.074953005f)) * z + float4(0.16666752f);
    // clang-format on
    float4 r = s + s * z * p;
    r = simd::select(big, float4(math::half_pi) - (r + r), r);
    return simd::copysign(r, t);
}

// acos x for x in [-1, 1] (callers clamp): π/2 - asin x near 0, 2·asin √((1 - |x|)/2)
// towards ±1.
inline simd::float4 acos(const simd::float4& x) noexcept
{
    using simd::float4;
    const float4 a = simd::abs(x);
    const float4 near_zero = a <= float4(0.5f);
    const float4 r = float4(2.0f) * asin(simd::sqrt(float4(0.5f) - float4(0.5f) * a));
    const float4 far = simd::select(x > float4(0.5f), r, float4(math::pi) - r);
    return simd::select(near_zero, float4(math::half_pi) - asin(x), far);
}

// cos x: the angle reduced to a quadrant q and a remainder y with |y| ≤ π/4, then c(y),
// -s(y), -c(y) or s(y) for q = 0, 1, 2, 3.
inline simd::float4 cos(const simd::float4& x) noexcept
{
    using simd::float4;
    const reduced_angle_t red = sincos_reduce(simd::abs(x));
    const float4 y = red.r, y2 = y * y;
    const float4 c = float4(1.0f) - float4(0.5f) * y2 +
                     y2 * y2 * ((float4(2.4433157e-5f) * y2 - float4(0.0013887315f)) * y2 + float4(0.041666646f));
    const float4 s = y + y * y2 * ((float4(-0.00019515296f) * y2 + float4(0.00833216f)) * y2 - float4(0.16666654f));
    const float4 q = red.q;
    const float4 odd = (q == float4(1.0f)) | (q == float4(3.0f));
    const float4 negative = (q == float4(1.0f)) | (q == float4(2.0f));
    const float4 v = simd::select(odd, s, c);
    return simd::select(negative, -v, v);
}

} // namespace VORTA_NS::math
