/*
 * Decodes one texel of each supported layout into floats, with one texel_decode specialization per
 * layout built from the helpers in texel. Integer channels are scaled by 255 or 65535 first.
 * numeric and luminance each reduce the channels to one scalar, and their weights and
 * premultiplication differ by layout. pixel_luminance is the entry that image.cpp uses to weight
 * its sampling distributions.
 */
#pragma once

// How a texel of each pixel layout reads, in four forms:
//   numeric(p)   the scalar of the numeric lookups (linear; the gray conversion 0.30/0.59/0.11,
//                or the integer form of it for 8 bits; alpha premultiplied)
//   colour(p)    linear (r, g, b, a): 8- and 16-bit channels raised to 2.2, except rgba16,
//                which is read linearly; half, float and rgbe8 channels are linear already
//   luminance(p) the weight of the sampling distributions and the mean luminance
//   normal(p)    (r, g, b, -) read linearly, for normal maps
// rgbe8 is (R, G, B) / 255 · 2^(E - 128), black for E = 0 and E = 1. The 32-bit float
// layouts read linearly in every form.

#include "vorta_ns.h"

#include "images/gamma_decode.h"
#include "imaging/pixel_types.h"
#include "simd/float4.h"

#include <bit>
#include <cstdint>

namespace VORTA_NS {

namespace texel {

// Half channels widen through Imath::half; every finite half converts exactly to float.
inline float f(const gilext::half_t& h) noexcept { return float(static_cast<Imath::half>(h)); }
inline float f(const gilext::float32_t& c) noexcept { return float(c); }
// 255 maps to exactly 1.0 and 0 to 0; unorm16 does the same with 65535.
inline float unorm8(std::uint32_t c) noexcept { return float(c) / 255.0f; }
inline float unorm16(std::uint32_t c) noexcept { return float(c) / 65535.0f; }

// 2^(E - 128) for E >= 2, 0 for E = 0 and E = 1: the float whose exponent field is E - 1.
inline float rgbe_factor(std::uint32_t e) noexcept { return e == 0 ? 0.0f : std::bit_cast<float>((e - 1) << 23); }

// gray_030 serves the numeric lookups, rec709 the luminance of gamma-decoded 8- and 16-bit rgb,
// and rgbe_luma rgbe8. rgbe_luma's weights sum to 1, so white rgbe has a luminance equal to its
// scale factor.
inline float gray_030(float r, float g, float b) noexcept { return 0.30f * r + 0.59f * g + 0.11f * b; }
inline float rec709(float r, float g, float b) noexcept { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
inline float rgbe_luma(float r, float g, float b) noexcept { return 0.212671f * r + 0.71516f * g + 0.072169f * b; }

// The 8-bit gray conversion in integers: (4915 R + 9667 G + 1802 B + 8192) >> 14.
inline std::uint32_t gray8_of(std::uint32_t r, std::uint32_t g, std::uint32_t b) noexcept
{
    // The weights sum to 16384 = 2^14 and 8192 is half of that, so the shift rounds to nearest.
    // White (255, 255, 255) gives 255; pure red 255 gives 76.
    return (4915 * r + 9667 * g + 1802 * b + 8192) >> 14;
}
// c · a / 255 rounded, in 8 bits.
inline std::uint32_t mul8(std::uint32_t c, std::uint32_t a) noexcept
{
    // (t + t/256)/256 approximates t/255 without a divide. For c = 100, a = 200: t = 20128, giving
    // 78, which is 20000/255 = 78.4 rounded.
    const std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline simd::float4 with_alpha(const simd::float4& rgb, float a) noexcept
{
    // Only lane 3 changes. colour uses this to put a linear alpha, or 1, beside the three decoded
    // channels.
    alignas(16) float v[4];
    rgb.store(v);
    return simd::float4(v[0], v[1], v[2], a);
}

} // namespace texel

// The primary template is never defined, so a pixel type without a specialization below fails to
// compile.
template <typename P>
struct texel_decode;

template <>
struct texel_decode<gilext::gray8_pixel_t> {
    using P = gilext::gray8_pixel_t;
    static float numeric(const P& p) noexcept { return texel::unorm8(p[0]); }
    static simd::float4 colour(const P& p) noexcept
    {
        // 128 decodes to (128/255)^2.2 ≈ 0.22, while numeric of the same texel stays linear at ≈
        // 0.502.
        const float c = pow22(texel::unorm8(p[0]));
        return {c, c, c, 1.0f};
    }
    static float luminance(const P& p) noexcept { return pow22(texel::unorm8(p[0])); }
    // All four lanes, the fourth included, carry the linear gray.
    static simd::float4 normal(const P& p) noexcept { return simd::float4(texel::unorm8(p[0])); }
};

template <>
struct texel_decode<gilext::gray16_pixel_t> {
    using P = gilext::gray16_pixel_t;
    // The same readings as gray8, with 65535 as full scale.
    static float numeric(const P& p) noexcept { return texel::unorm16(p[0]); }
    static simd::float4 colour(const P& p) noexcept
    {
        const float c = pow22(texel::unorm16(p[0]));
        return {c, c, c, 1.0f};
    }
    static float luminance(const P& p) noexcept { return pow22(texel::unorm16(p[0])); }
    static simd::float4 normal(const P& p) noexcept { return simd::float4(texel::unorm16(p[0])); }
};

template <>
struct texel_decode<gilext::gray16f_pixel_t> {
    using P = gilext::gray16f_pixel_t;
    // Half and float gray are linear in every form, so numeric, luminance and the colour channels
    // agree.
    static float numeric(const P& p) noexcept { return texel::f(p[0]); }
    static simd::float4 colour(const P& p) noexcept
    {
        const float c = texel::f(p[0]);
        return {c, c, c, 1.0f};
    }
    static float luminance(const P& p) noexcept { return texel::f(p[0]); }
    static simd::float4 normal(const P& p) noexcept { return simd::float4(texel::f(p[0])); }
};

template <>
struct texel_decode<gilext::gray32f_pixel_t> {
    using P = gilext::gray32f_pixel_t;
    static float numeric(const P& p) noexcept { return texel::f(p[0]); }
    static simd::float4 colour(const P& p) noexcept
    {
        const float c = texel::f(p[0]);
        return {c, c, c, 1.0f};
    }
    static float luminance(const P& p) noexcept { return texel::f(p[0]); }
    static simd::float4 normal(const P& p) noexcept { return simd::float4(texel::f(p[0])); }
};

template <>
struct texel_decode<gilext::rgb8_pixel_t> {
    using P = gilext::rgb8_pixel_t;
    // The gray is rounded to 8 bits first, so it takes one of 256 values: pure red gives 76/255 ≈
    // 0.298.
    static float numeric(const P& p) noexcept { return texel::unorm8(texel::gray8_of(p[0], p[1], p[2])); }
    static simd::float4 colour(const P& p) noexcept { return texel::with_alpha(pow22(normal(p)), 1.0f); }
    static float luminance(const P& p) noexcept
    {
        // Decoded channels with Rec. 709 weights: pure red gives 0.2126 here against ≈ 0.298 from
        // numeric.
        const simd::float4 c = colour(p);
        return texel::rec709(c.x(), c.y(), c.z());
    }
    static simd::float4 normal(const P& p) noexcept
    {
        return simd::float4(float(p[0]), float(p[1]), float(p[2]), 255.0f) / simd::float4(255.0f);
    }
};

template <>
struct texel_decode<gilext::rgba8_pixel_t> {
    using P = gilext::rgba8_pixel_t;
    static float numeric(const P& p) noexcept
    {
        // Each channel is premultiplied in 8 bits before the gray is rounded, so alpha 0 gives 0
        // whatever the colour.
        const std::uint32_t a = p[3];
        return texel::unorm8(texel::gray8_of(texel::mul8(p[0], a), texel::mul8(p[1], a), texel::mul8(p[2], a)));
    }
    // Alpha enters lane 3 linearly; only the colour lanes pass through pow22.
    static simd::float4 colour(const P& p) noexcept { return texel::with_alpha(pow22(normal(p)), texel::unorm8(p[3])); }
    static float luminance(const P& p) noexcept
    {
        const simd::float4 c = colour(p);
        return texel::rec709(c.x(), c.y(), c.z());
    }
    static simd::float4 normal(const P& p) noexcept
    {
        return simd::float4(float(p[0]), float(p[1]), float(p[2]), 255.0f) / simd::float4(255.0f);
    }
};

template <>
struct texel_decode<gilext::rgb16_pixel_t> {
    using P = gilext::rgb16_pixel_t;
    static float numeric(const P& p) noexcept
    {
        // Unlike rgb8, the gray is taken in floats, with no rounding to an integer level.
        return texel::gray_030(texel::unorm16(p[0]), texel::unorm16(p[1]), texel::unorm16(p[2]));
    }
    static simd::float4 colour(const P& p) noexcept { return texel::with_alpha(pow22(normal(p)), 1.0f); }
    static float luminance(const P& p) noexcept
    {
        const simd::float4 c = colour(p);
        return texel::rec709(c.x(), c.y(), c.z());
    }
    static simd::float4 normal(const P& p) noexcept
    {
        return simd::float4(float(p[0]), float(p[1]), float(p[2]), 65535.0f) / simd::float4(65535.0f);
    }
};

template <>
struct texel_decode<gilext::rgba16_pixel_t> {
    using P = gilext::rgba16_pixel_t;
    static float numeric(const P& p) noexcept
    {
        // c · a fits 32 bits (65535² < 2^32). The division truncates, so c = 1, a = 65534
        // premultiplies to 0.
        const std::uint32_t a = p[3];
        return texel::gray_030(texel::unorm16(p[0] * a / 65535), texel::unorm16(p[1] * a / 65535),
                               texel::unorm16(p[2] * a / 65535));
    }
    // Read linearly, unlike rgb16 and rgba8.
    static simd::float4 colour(const P& p) noexcept
    {
        return simd::float4(float(p[0]), float(p[1]), float(p[2]), float(p[3])) / simd::float4(65535.0f);
    }
    // Sampling weight is this premultiplied linear gray, not Rec. 709 of decoded colour as for
    // rgba8.
    static float luminance(const P& p) noexcept { return numeric(p); }
    static simd::float4 normal(const P& p) noexcept { return texel::with_alpha(colour(p), 1.0f); }
};

template <>
struct texel_decode<gilext::rgb16f_pixel_t> {
    using P = gilext::rgb16f_pixel_t;
    static float numeric(const P& p) noexcept
    {
        return texel::gray_030(texel::f(p[0]), texel::f(p[1]), texel::f(p[2]));
    }
    static simd::float4 colour(const P& p) noexcept { return {texel::f(p[0]), texel::f(p[1]), texel::f(p[2]), 1.0f}; }
    // Half colour is linear, so luminance is the 0.30/0.59/0.11 gray of the raw channels.
    static float luminance(const P& p) noexcept { return numeric(p); }
    static simd::float4 normal(const P& p) noexcept { return colour(p); }
};

template <>
struct texel_decode<gilext::rgba16f_pixel_t> {
    using P = gilext::rgba16f_pixel_t;
    // Each colour times alpha, rounded to a half.
    static float premultiplied(const gilext::half_t& c, float a) noexcept
    {
        // The product is rounded back to half precision before the gray sum uses it.
        return float(Imath::half(texel::f(c) * a));
    }
    static float numeric(const P& p) noexcept
    {
        const float a = texel::f(p[3]);
        return texel::gray_030(premultiplied(p[0], a), premultiplied(p[1], a), premultiplied(p[2], a));
    }
    static simd::float4 colour(const P& p) noexcept
    {
        return {texel::f(p[0]), texel::f(p[1]), texel::f(p[2]), texel::f(p[3])};
    }
    static float luminance(const P& p) noexcept { return numeric(p); }
    static simd::float4 normal(const P& p) noexcept { return texel::with_alpha(colour(p), 1.0f); }
};

template <>
struct texel_decode<gilext::rgb32f_pixel_t> {
    using P = gilext::rgb32f_pixel_t;
    static float numeric(const P& p) noexcept
    {
        return texel::gray_030(texel::f(p[0]), texel::f(p[1]), texel::f(p[2]));
    }
    static simd::float4 colour(const P& p) noexcept { return {texel::f(p[0]), texel::f(p[1]), texel::f(p[2]), 1.0f}; }
    static float luminance(const P& p) noexcept { return numeric(p); }
    static simd::float4 normal(const P& p) noexcept { return colour(p); }
};

template <>
struct texel_decode<gilext::rgba32f_pixel_t> {
    using P = gilext::rgba32f_pixel_t;
    static float numeric(const P& p) noexcept
    {
        // Alpha multiplies the finished gray in float, with no rounding step; by linearity this
        // equals premultiplying each channel first.
        return texel::f(p[3]) * texel::gray_030(texel::f(p[0]), texel::f(p[1]), texel::f(p[2]));
    }
    static simd::float4 colour(const P& p) noexcept
    {
        return {texel::f(p[0]), texel::f(p[1]), texel::f(p[2]), texel::f(p[3])};
    }
    static float luminance(const P& p) noexcept { return numeric(p); }
    static simd::float4 normal(const P& p) noexcept { return texel::with_alpha(colour(p), 1.0f); }
};

template <>
struct texel_decode<gilext::rgbe8_pixel_t> {
    using P = gilext::rgbe8_pixel_t;
    static float numeric(const P& p) noexcept
    {
        // White at E = 129: luma 1.0 (the weights sum to 1) times 2^(129 - 128) gives 2.
        return texel::rgbe_luma(texel::unorm8(p[0]), texel::unorm8(p[1]), texel::unorm8(p[2])) *
               texel::rgbe_factor(p[3]);
    }
    static simd::float4 colour(const P& p) noexcept
    {
        // E = 0 or 1 gives s = 0, so the texel is black with alpha 1.
        const float s = texel::rgbe_factor(p[3]);
        return {texel::unorm8(p[0]) * s, texel::unorm8(p[1]) * s, texel::unorm8(p[2]) * s, 1.0f};
    }
    static float luminance(const P& p) noexcept { return numeric(p); }
    static simd::float4 normal(const P& p) noexcept { return colour(p); }
};

// The luminance of pixel p (the weight of the image's sampling distributions).
template <typename P>
inline float pixel_luminance(const P& p) noexcept
{
    // fill_weights in image.cpp calls this once per pixel and then floors the result at 1e-4.
    return texel_decode<P>::luminance(p);
}

} // namespace VORTA_NS
