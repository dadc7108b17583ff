#pragma once

// The filtered lookup shared by the image and environment textures of one pixel layout:
// the mip level from the footprint, then a bilinear blend of four texels with wrap.
//
// Level choice: w = min(max(|d1u|, |d1v|), max(|d2u|, |d2v|)) (NaN components skipped);
// with n levels, L = floor(log2(max(1e-8, w)) + n - 1) clamped to [0, n - 1]. A zero
// footprint takes level 0, a footprint of 1 (the whole texture across) the 1 x 1 level.
//
// Bilinear fetch on a W x H level: x' = frac(u) · (W - 1), K = trunc(x'), fx = x' - K,
// columns K and (K + 1) mod W; the same in v. Texel 0 lies at u = 0 and the last texel is
// approached as u tends to 1; coordinates repeat with period 1. A coordinate that is not
// finite reads as 0, so no texel outside the level is ever read; a level without pixels
// (or no level at all) reads as 0.
//
// Lookups take no lock, allocate nothing and change no reference count.

#include "vorta_ns.h"

#include "images/texel_decode.h"
#include "imaging/tiled_image.h"
#include "simd/float4.h"

#include <boost/variant2/variant.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VORTA_NS {

namespace mip {

// The larger magnitude of two components; a NaN component takes no part, two give -inf.
inline float extent(float a, float b) noexcept
{
    const float x = std::fabs(a), y = std::fabs(b);
    if (std::isnan(x))
        return std::isnan(y) ? -std::numeric_limits<float>::infinity() : y;
    if (std::isnan(y))
        return x;
    return std::max(x, y);
}

inline int level_index(int n, float d1u, float d1v, float d2u, float d2v) noexcept
{
    if (n <= 0)
        return 0;
    const float w = std::min(extent(d1u, d1v), extent(d2u, d2v));
    const float l = std::floor(std::log2(std::max(1e-8f, w)) + float(n - 1));
    if (!(l < float(n - 1)))
        return n - 1;
    return l < 0.0f ? 0 : int(l);
}

// The columns (or rows) a coordinate blends and the weight of the second.
struct axis_taps {
    int i0, i1, i2; // K clamped, (K + 1) mod size, (K + 2) mod size
    float f;
};

inline axis_taps wrap(float u, int size) noexcept
{
    float t = u - std::floor(u);
    if (!(t >= 0.0f && t <= 1.0f))
        t = 0.0f;
    const float x = t * float(size - 1);
    const int k = int(x);
    return {std::max(std::min(k, size - 1), 0), (k + 1) % size, (k + 2) % size, x - float(k)};
}

inline simd::float4 blend(const simd::float4& t00, const simd::float4& t10, const simd::float4& t01,
                          const simd::float4& t11, float fx, float fy) noexcept
{
    const simd::float4 wx(fx), wy(fy);
    const simd::float4 top = (t10 - t00) * wx + t00;
    const simd::float4 bottom = (t11 - t01) * wx + t01;
    return (bottom - top) * wy + top;
}

} // namespace mip

// Multiplier and mip chain of one pixel layout; every level must hold that layout (a level
// of another layout makes the lookups throw boost::variant2::bad_variant_access).
template <typename P>
class image_texture_base {
public:
    using pixel_t = P;
    using level_t = gilext::tiled_image_of<P>;
    using decode = texel_decode<P>;

    image_texture_base(const gilext::tiled_levels_t& levels, const simd::float4& multiplier)
        : m_multiplier(multiplier), m_levels(levels)
    {
    }

    const gilext::tiled_levels_t& levels() const { return m_levels; }
    const simd::float4& multiplier() const { return m_multiplier; }

    // The blend of Decode(texel) at (u, v) on the level the footprint selects; 0 without levels.
    template <typename Decode>
    simd::float4 filtered(float u, float v, const simd::float4& d1, const simd::float4& d2, Decode dec) const
    {
        const int n = int(m_levels.size());
        if (n == 0)
            return simd::float4();
        const level_t& l = level(mip::level_index(n, d1.x(), d1.y(), d2.x(), d2.y()));
        const int w = int(l.width()), h = int(l.height());
        if (w <= 0 || h <= 0)
            return simd::float4();
        const mip::axis_taps x = mip::wrap(u, w), y = mip::wrap(v, h);
        return mip::blend(dec(texel(l, x.i0, y.i0)), dec(texel(l, x.i1, y.i0)), dec(texel(l, x.i0, y.i1)),
                          dec(texel(l, x.i1, y.i1)), x.f, y.f);
    }

    // The numeric value and its unmapped gradient ((cx - c)·W·m0, (cy - c)·H·m0): c blends
    // the 2 x 2 block, cx the block one texel right, cy the block one texel down.
    void filtered_gradient(float u, float v, const simd::float4& d1, const simd::float4& d2, float& value,
                           simd::float4& gradient) const
    {
        const int n = int(m_levels.size());
        if (n == 0) {
            value = 0.0f;
            gradient = simd::float4();
            return;
        }
        const level_t& l = level(mip::level_index(n, d1.x(), d1.y(), d2.x(), d2.y()));
        const int w = int(l.width()), h = int(l.height());
        value = 0.0f;
        gradient = simd::float4();
        if (w <= 0 || h <= 0)
            return;
        const mip::axis_taps x = mip::wrap(u, w), y = mip::wrap(v, h);
        auto t = [&](int i, int j) { return decode::numeric(texel(l, i, j)); };
        const float t00 = t(x.i0, y.i0), t10 = t(x.i1, y.i0), t20 = t(x.i2, y.i0);
        const float t01 = t(x.i0, y.i1), t11 = t(x.i1, y.i1), t21 = t(x.i2, y.i1);
        const float t02 = t(x.i0, y.i2), t12 = t(x.i1, y.i2);
        auto bilinear = [&](float a, float b, float c, float d) {
            const float top = (b - a) * x.f + a;
            const float bottom = (d - c) * x.f + c;
            return (bottom - top) * y.f + top;
        };
        const float c = bilinear(t00, t10, t01, t11);
        const float cx = bilinear(t10, t20, t11, t21);
        const float cy = bilinear(t01, t11, t02, t12);
        const float m0 = m_multiplier.x();
        value = c * m0;
        gradient = simd::float4((cx - c) * float(w) * m0, (cy - c) * float(h) * m0, 0.0f, 0.0f);
    }

    // Luminance of the last level's texel (0, 0) (the picture's average) times that of the
    // multiplier.
    float mean_luminance() const
    {
        if (m_levels.empty())
            return 0.0f;
        const level_t& l = level(int(m_levels.size()) - 1);
        if (l.width() <= 0 || l.height() <= 0)
            return 0.0f;
        const float m = 0.2126f * m_multiplier.x() + 0.7152f * m_multiplier.y() + 0.0722f * m_multiplier.z();
        return decode::luminance(texel(l, 0, 0)) * m;
    }

    // Colour decode, as a functor for `filtered`.
    static simd::float4 colour(const P& p) noexcept { return decode::colour(p); }
    static simd::float4 numeric(const P& p) noexcept { return simd::float4(decode::numeric(p)); }
    static simd::float4 normal(const P& p) noexcept { return decode::normal(p); }

protected:
    const level_t& level(int i) const { return boost::variant2::get<level_t>(*m_levels[std::size_t(i)]); }

    static const P& texel(const level_t& l, int x, int y) noexcept
    {
        const std::ptrdiff_t tiles_per_row = (l.width() + gilext::tile_size - 1) >> gilext::tile_size_log2;
        const std::ptrdiff_t tile = std::ptrdiff_t(y >> 4) * tiles_per_row + (x >> 4);
        return l.data()[(tile << 8) + ((y & 15) << 4) + (x & 15)];
    }

    alignas(16) simd::float4 m_multiplier;
    gilext::tiled_levels_t m_levels;
};

} // namespace VORTA_NS
