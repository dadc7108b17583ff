#pragma once

// Conversion of one pixel of any of the 13 pixel types into another, and the shared-exponent
// encoder. These are the library's conversion rules in one place; every copy, view and
// kernel that converts pixels goes through `convert_pixel` (or `color_converter`, the same
// as a Boost.GIL colour converter), so that all of them agree bit for bit.
//
// Channels: 8-bit x/255, 16-bit x/65535, half exactly, float as is. Float (and half) into
// 8 or 16 bits is x*max + 0.5 truncated, saturated to [0, max] (NaN gives 0). 16 into 8 bits
// is (x + 128)/257.
// Colour: gray->rgb replicates; rgb->gray is the integer luminance
// (4915 R + 9667 G + 1802 B + 8192) >> 14 for 8-bit colour, else (0.30 R + 0.59 G) + 0.11 B
// in single precision; rgba->(gray, rgb) multiplies the colours by alpha in the source
// channel type first, except rgba->rgb32f, which drops alpha unmultiplied; a missing alpha
// becomes the channel maximum. rgbe8 decodes as (M/255) * 2^(E-128) (E = 0 and 1 give
// black), limited to 1 for 8 and 16-bit colour destinations, weighted with the Rec. 709
// luminance for gray. Anything into rgbe8 goes through rgb32f and `rgb32f_to_rgbe8`.

#include "imaging/pixel_types.h"

#include <boost/gil/color_convert.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gilext {

// ---- channels -----------------------------------------------------------------------------

inline float channel_to_float(bits8_t v) { return float(v) / 255.0f; }
inline float channel_to_float(bits16_t v) { return float(v) / 65535.0f; }
inline float channel_to_float(half_t h) { return float(half(h)); }
inline float channel_to_float(float32_t f) { return float(f); }

// x * 255 + 0.5 truncated, saturated to 0..255; NaN gives 0.
inline bits8_t float_to_bits8(float x)
{
    const float y = x * 255.0f + 0.5f;
    if (!(y >= 1.0f)) return 0; // NaN, negative and values that truncate to 0
    if (y >= 255.0f) return 255;
    return bits8_t(y);
}

// x * 65535 + 0.5 truncated, saturated to 0..65535; NaN gives 0.
inline bits16_t float_to_bits16(float x)
{
    const float y = x * 65535.0f + 0.5f;
    if (!(y >= 1.0f)) return 0;
    if (y >= 65535.0f) return 65535;
    return bits16_t(y);
}

template <typename D>
inline D float_to_channel(float x)
{
    if constexpr (std::is_same_v<D, bits8_t>) return float_to_bits8(x);
    else if constexpr (std::is_same_v<D, bits16_t>) return float_to_bits16(x);
    else if constexpr (std::is_same_v<D, half_t>) return half_t(half(x));
    else return float32_t(x);
}

template <typename D, typename S>
inline D convert_channel(S v)
{
    if constexpr (std::is_same_v<D, S>) return v;
    else if constexpr (std::is_same_v<S, bits16_t> && std::is_same_v<D, bits8_t>) return bits8_t((unsigned(v) + 128u) / 257u);
    else if constexpr (std::is_same_v<S, bits8_t> && std::is_same_v<D, bits16_t>) return bits16_t(unsigned(v) * 257u);
    else return float_to_channel<D>(channel_to_float(v));
}

// ---- products with alpha, in the channel's own type ----------------------------------------

inline bits8_t alpha_product(bits8_t c, bits8_t a)
{
    const std::uint32_t t = std::uint32_t(c) * a + 128u;
    return bits8_t((t + (t >> 8)) >> 8);
}
inline bits16_t alpha_product(bits16_t c, bits16_t a) { return bits16_t(std::uint32_t(c) * a / 65535u); }
inline half_t alpha_product(half_t c, half_t a) { return half_t(half(float(half(c)) * float(half(a)))); }
inline float32_t alpha_product(float32_t c, float32_t a) { return float32_t(float(c) * float(a)); }

// ---- luminance ------------------------------------------------------------------------------

inline bits8_t luminance8(bits8_t r, bits8_t g, bits8_t b)
{
    return bits8_t((4915u * r + 9667u * g + 1802u * b + 8192u) >> 14);
}

inline float luminance(float r, float g, float b) { return (r * 0.30f + g * 0.59f) + b * 0.11f; }

// ---- rgbe -------------------------------------------------------------------------------------

// 2^(e - 128) as the float with biased exponent e - 1 and no mantissa bits; e = 0 and 1 give 0.
inline float rgbe_scale(bits8_t e) { return e == 0 ? 0.0f : std::bit_cast<float>(std::uint32_t(e - 1) << 23); }

// The Rec. 709 luminance of an rgbe8 pixel, mantissas divided by 255.
inline float rgbe_luminance(const rgbe8_pixel_t& p)
{
    const float r = channel_to_float(bits8_t(p[0])), g = channel_to_float(bits8_t(p[1])), b = channel_to_float(bits8_t(p[2]));
    return (r * 0.212671f + g * 0.71516f) + b * 0.072169f;
}

// Ward's shared-exponent encoding of a float colour. Negative and NaN channels count as 0,
// infinite and huge ones are limited to the largest value the exponent byte can carry
// (just below 2^127), so the exponent byte never wraps.
inline void rgb32f_to_rgbe8(const rgb32f_pixel_t& src, rgbe8_pixel_t& dst)
{
    constexpr float largest = 1.70141173e38f; // the float just below 2^127
    auto limit = [](float c) { return c > 0.0f ? (c < largest ? c : largest) : 0.0f; };
    const float r = limit(float(src[0])), g = limit(float(src[1])), b = limit(float(src[2]));
    float m = r;
    if (g > m) m = g;
    if (b > m) m = b;
    if (m < 1.0e-32f) {
        dst = rgbe8_pixel_t(0, 0, 0, 0);
        return;
    }
    int e = 0;
    const float f = float(std::frexp(double(m), &e));
    const float k = f * 256.0f / m;
    dst[0] = bits8_t(int(r * k));
    dst[1] = bits8_t(int(g * k));
    dst[2] = bits8_t(int(b * k));
    dst[3] = bits8_t(e + 128);
}

// ---- pixels ----------------------------------------------------------------------------------

namespace detail {

template <typename D>
inline void set_alpha_full(D& dst)
{
    using DC = typename pixel_traits<D>::channel_type;
    if constexpr (std::is_same_v<DC, bits8_t>) dst[3] = 255;
    else if constexpr (std::is_same_v<DC, bits16_t>) dst[3] = 65535;
    else if constexpr (std::is_same_v<DC, half_t>) dst[3] = half_t(half(1.0f));
    else dst[3] = float32_t(1.0f);
}

// A decoded rgbe colour channel into a colour channel of D: limited to 1 for integer channels.
template <typename DC>
inline DC rgbe_channel(float c)
{
    if constexpr (std::is_same_v<DC, bits8_t> || std::is_same_v<DC, bits16_t>) return float_to_channel<DC>(c > 1.0f ? 1.0f : c);
    else return float_to_channel<DC>(c);
}

// rgb (three colour channels of type SC) into a gray channel of type DC.
template <typename DC, typename SC>
inline DC rgb_to_gray(SC r, SC g, SC b)
{
    if constexpr (std::is_same_v<SC, bits8_t>) return convert_channel<DC>(luminance8(r, g, b));
    else return float_to_channel<DC>(luminance(channel_to_float(r), channel_to_float(g), channel_to_float(b)));
}

} // namespace detail

template <typename S, typename D>
inline void convert_pixel(const S& src, D& dst)
{
    using ST = pixel_traits<S>;
    using DT = pixel_traits<D>;
    using SC = typename ST::channel_type;
    using DC = typename DT::channel_type;
    constexpr colour_model sm = ST::model, dm = DT::model;

    if constexpr (std::is_same_v<typename ST::pixel_type, typename DT::pixel_type>) {
        dst = src;
    } else if constexpr (dm == colour_model::rgbe) {
        rgb32f_pixel_t rgb;
        convert_pixel(src, rgb);
        rgb32f_to_rgbe8(rgb, dst);
    } else if constexpr (sm == colour_model::rgbe) {
        const float s = rgbe_scale(bits8_t(src[3]));
        if constexpr (dm == colour_model::gray) {
            dst[0] = detail::rgbe_channel<DC>(rgbe_luminance(src) * s);
        } else {
            for (int c = 0; c < 3; ++c) dst[c] = detail::rgbe_channel<DC>(channel_to_float(bits8_t(src[c])) * s);
            if constexpr (dm == colour_model::rgba) detail::set_alpha_full(dst);
        }
    } else if constexpr (sm == colour_model::gray) {
        const DC v = convert_channel<DC>(SC(src[0]));
        if constexpr (dm == colour_model::gray) {
            dst[0] = v;
        } else {
            dst[0] = v;
            dst[1] = v;
            dst[2] = v;
            if constexpr (dm == colour_model::rgba) detail::set_alpha_full(dst);
        }
    } else if constexpr (sm == colour_model::rgb) {
        if constexpr (dm == colour_model::gray) {
            dst[0] = detail::rgb_to_gray<DC>(SC(src[0]), SC(src[1]), SC(src[2]));
        } else {
            for (int c = 0; c < 3; ++c) dst[c] = convert_channel<DC>(SC(src[c]));
            if constexpr (dm == colour_model::rgba) detail::set_alpha_full(dst);
        }
    } else { // rgba source
        if constexpr (dm == colour_model::rgba) {
            for (int c = 0; c < 4; ++c) dst[c] = convert_channel<DC>(SC(src[c]));
        } else if constexpr (std::is_same_v<typename DT::pixel_type, rgb32f_pixel_t>) {
            for (int c = 0; c < 3; ++c) dst[c] = convert_channel<DC>(SC(src[c]));
        } else {
            const SC a = SC(src[3]);
            const SC r = alpha_product(SC(src[0]), a), g = alpha_product(SC(src[1]), a), b = alpha_product(SC(src[2]), a);
            if constexpr (dm == colour_model::gray) {
                dst[0] = detail::rgb_to_gray<DC>(r, g, b);
            } else {
                dst[0] = convert_channel<DC>(r);
                dst[1] = convert_channel<DC>(g);
                dst[2] = convert_channel<DC>(b);
            }
        }
    }
}

// The conversion rules as a Boost.GIL colour converter.
struct color_converter {
    template <typename S, typename D>
    void operator()(const S& src, D& dst) const
    {
        convert_pixel(src, dst);
    }
};

// A typed view read as pixel type P through `color_converter` (the view itself when its
// pixel type is P).
template <typename P, typename View>
auto color_converted_view(const View& v)
{
    return gil::color_converted_view<P>(v, color_converter{});
}

} // namespace gilext

// Boost.GIL's default colour converter knows the rgbe colour space through the library's rules.
namespace boost::gil {

template <typename C2>
struct default_color_converter_impl<rgbe_t, C2> {
    template <typename P1, typename P2>
    void operator()(const P1& src, P2& dst) const { gilext::convert_pixel(src, dst); }
};
template <typename C1>
struct default_color_converter_impl<C1, rgbe_t> {
    template <typename P1, typename P2>
    void operator()(const P1& src, P2& dst) const { gilext::convert_pixel(src, dst); }
};
template <>
struct default_color_converter_impl<rgbe_t, rgbe_t> {
    template <typename P1, typename P2>
    void operator()(const P1& src, P2& dst) const { gilext::convert_pixel(src, dst); }
};
template <>
struct default_color_converter_impl<rgbe_t, rgba_t> {
    template <typename P1, typename P2>
    void operator()(const P1& src, P2& dst) const { gilext::convert_pixel(src, dst); }
};
template <>
struct default_color_converter_impl<rgba_t, rgbe_t> {
    template <typename P1, typename P2>
    void operator()(const P1& src, P2& dst) const { gilext::convert_pixel(src, dst); }
};

} // namespace boost::gil
