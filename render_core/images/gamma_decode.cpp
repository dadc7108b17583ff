#include "images/gamma_decode.h"

namespace VORTA_NS {

using simd::float4;
using simd::int4;

// Both functions reduce the argument to a small interval and evaluate the minimax
// polynomials of the Cephes single-precision library there.

float4 log4(const float4& x_in) noexcept
{
    const float4 sqrt_half(0.707106781186547524f);
    // x = m · 2^e with m in [0.5, 1).
    const int4 bits = simd::as_int(x_in);
    int4 e = simd::srl(bits, 23) - int4(126);
    float4 m = simd::as_float((bits & int4(0x007fffff)) | int4(0x3f000000));
    // Move m into [√½, √2) and take x - 1.
    const float4 small = m < sqrt_half;
    e = e - (simd::as_int(small) & int4(1));
    m = m + (m & small) - float4(1.0f);
    const float4 fe = simd::to_float(e);

    const float4 z = m * m;
    float4 y(7.0376836292e-2f);
    y = y * m + float4(-1.1514610310e-1f);
    y = y * m + float4(1.1676998740e-1f);
    y = y * m + float4(-1.2420140846e-1f);
    y = y * m + float4(1.4249322787e-1f);
    y = y * m + float4(-1.6668057665e-1f);
    y = y * m + float4(2.0000714765e-1f);
    y = y * m + float4(-2.4999993993e-1f);
    y = y * m + float4(3.3333331174e-1f);
    y = y * m * z;
    y = y + fe * float4(-2.12194440e-4f);
    y = y - float4(0.5f) * z;
    return (m + y) + fe * float4(0.693359375f);
}

float4 exp4(const float4& x_in) noexcept
{
    const float4 x_clamped = simd::clamp(x_in, float4(-104.0f), float4(88.7f));
    // x = n ln 2 + r with |r| <= ln2 / 2 (ln 2 split in two for an exact product).
    const float4 n = simd::floor(x_clamped * float4(1.44269504088896341f) + float4(0.5f));
    float4 r = x_clamped - n * float4(0.693359375f);
    r = r - n * float4(-2.12194440e-4f);

    const float4 z = r * r;
    float4 y(1.9875691500e-4f);
    y = y * r + float4(1.3981999507e-3f);
    y = y * r + float4(8.3334519073e-3f);
    y = y * r + float4(4.1665795894e-2f);
    y = y * r + float4(1.6666665459e-1f);
    y = y * r + float4(5.0000001201e-1f);
    y = y * z + r + float4(1.0f);

    // 2^n in two factors, so that n down to -151 stays representable.
    const int4 ni = simd::to_int_trunc(n);
    const int4 n1 = ni >> 1;
    const int4 n2 = ni - n1;
    const float4 s1 = simd::as_float((n1 + int4(127)) << 23);
    const float4 s2 = simd::as_float((n2 + int4(127)) << 23);
    return y * s1 * s2;
}

// x^2.2 = x·x·e^(0.2 ln x): the exponential's argument stays small, so the rounding of
// the argument costs about one ulp instead of the dozen that e^(2.2 ln x) loses near 0.
float4 pow22(const float4& x) noexcept
{
    const float4 tiny(1.17549435e-38f); // 2^-126
    const float4 l = log4(simd::max(x, tiny));
    const float4 keep = (x >= tiny) & (float4(2.2f) * l >= float4(-104.0f));
    return (x * x * exp4(float4(2.2f - 2.0f) * l)) & keep; // 2.2f - 2 exactly, not 0.2f
}

} // namespace VORTA_NS
