#include "math/affine.h"

namespace VORTA_NS::math {

using simd::float4;

matrix3 inverse(const matrix3& m) noexcept
{
    // Rows of the adjugate: c1 × c2, c2 × c0, c0 × c1.
    const float4 r0 = simd::cross3(m.y, m.z);
    const float4 r1 = simd::cross3(m.z, m.x);
    const float4 r2 = simd::cross3(m.x, m.y);
    const float det = simd::dot3(m.x, r0);
    const float4 s = simd::rcp(float4(det));
    // Column k of the result holds the k-th components of r0, r1, r2; the fourth lanes
    // repeat the z components.
    const matrix3 adj = transpose({r0, r1, r2});
    return {adj.x * s, adj.y * s, adj.z * s};
}

matrix3 transpose(const matrix3& m) noexcept
{
    // Lane 3 of each column repeats lane 2 (z), so the result carries no garbage.
    const __m128 xy_lo = _mm_unpacklo_ps(m.x, m.y);                        // x0 y0 x1 y1
    const __m128 xy_hi = _mm_unpackhi_ps(m.x, m.y);                        // x2 y2 x3 y3
    const __m128 c0 = _mm_movelh_ps(xy_lo, m.z);                           // x0 y0 z0 z1
    const __m128 c1 = _mm_shuffle_ps(xy_lo, m.z, _MM_SHUFFLE(1, 1, 3, 2)); // x1 y1 z1 z1
    const __m128 c2 = _mm_shuffle_ps(xy_hi, m.z, _MM_SHUFFLE(2, 2, 1, 0)); // x2 y2 z2 z2
    return {simd::shuffle<0, 1, 2, 2>(c0), c1, c2};
}

affine inverse_affine(const affine& a) noexcept
{
    const matrix3 li = inverse(a);
    return {li.x, li.y, li.z, -apply(li, a.t)};
}

float4 apply_transposed(const matrix3& m, const float4& v) noexcept
{
    return float4(simd::dot3(m.x, v), simd::dot3(m.y, v), simd::dot3(m.z, v), 0.0f);
}

affine lerp(const affine& a, const affine& b, float f) noexcept
{
    if (f == 1.0f)
        return b;
    const float4 s(f);
    return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, a.t + (b.t - a.t) * s};
}

matrix3 lerp(const matrix3& a, const matrix3& b, float f) noexcept
{
    if (f == 1.0f)
        return b;
    const float4 s(f);
    return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
}

} // namespace VORTA_NS::math
