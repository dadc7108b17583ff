/*
 * Defines image_texture_of, the image texture for one pixel layout. Each lookup maps coordinates
 * and footprint through the image_texture_t helpers, then filters the selected mip level in
 * image_texture_base with the numeric, colour or normal decode, and finally applies the
 * multiplier. 2D lookups use the query's uv and footprint through map_2d; surface lookups use
 * map_hit. Only the derivative lookup sends its result back through map_gradient. The macro emits
 * new_image_texture<P> for one layout in the file that expands it.
 */
#pragma once

// The layout classes of the image textures, for the files that instantiate them.

#include "textures/image_texture.h"
#include "textures/image_texture_base.h"

namespace VORTA_NS {

template <typename P>
class image_texture_of final : public image_texture_base<P>, public image_texture_t {
    using base = image_texture_base<P>;

public:
    // image must be non-null and have levels. create checks both before it reaches this
    // constructor.
    image_texture_of(const plexo::iptr<i_image_t>& image, const simd::float4& multiplier,
                     const plexo::iptr<plexo::i_unknown_t>& mapping)
        : base(image->get_levels(), multiplier), image_texture_t(image, mapping)
    {
    }

    // Exposes the levels the base stored at construction.
    const gilext::tiled_levels_t& get_levels() const override { return base::levels(); }

    // i_2d_numeric_t
    void lookup(const tex2d_query_t& q) override
    {
        simd::float4 p, d1, d2;
        // The numeric decode fills every lane, so x() is the filtered scalar. Only the
        // multiplier's first lane scales it.
        map_2d(q.uv, q.footprint, p, d1, d2, q.context);
        *q.value = base::filtered(p.x(), p.y(), d1, d2, &base::numeric).x() * base::m_multiplier.x();
    }

    void lookup_derivatives(const tex2d_ref_query_t& q) override
    {
        simd::float4 p, d1, d2, g;
        map_2d(q.uv, q.footprint, p, d1, d2, q.context);
        // filtered_gradient writes the scaled value straight into the query and yields a gradient
        // in mapped coordinates. map_gradient carries it back, so derivatives[0] and
        // derivatives[1] are taken with respect to the caller's (u, v).
        base::filtered_gradient(p.x(), p.y(), d1, d2, *q.value, g);
        g = map_gradient(g, q.context);
        q.derivatives[0] = g.x();
        q.derivatives[1] = g.y();
    }

    // i_2d_spectrum_t
    float mean() override { return base::mean_luminance(); }

    void lookup_spectrum(const tex2d_ref_query_t& q) override
    {
        simd::float4 p, d1, d2;
        map_2d(q.uv, q.footprint, p, d1, d2, q.context);
        // Colour uses the same mapping and the same level choice as the scalar lookup, so one
        // footprint selects the same mip level for both.
        store_colour(base::filtered(p.x(), p.y(), d1, d2, &base::colour), q.value);
    }

    // The surface lookups.
    void evaluate_spectrum(const tex_surface_query_t& q) override
    {
        simd::float4 p, d1, d2;
        // Coordinates and screen derivatives come from the hit, through the surface mapping when
        // there is one, rather than from a uv and footprint.
        map_hit(q, p, d1, d2);
        store_colour(base::filtered(p.x(), p.y(), d1, d2, &base::colour), q.value);
    }

    void evaluate_numeric(const tex_surface_query_t& q) override
    {
        simd::float4 p, d1, d2;
        map_hit(q, p, d1, d2);
        *q.value = base::filtered(p.x(), p.y(), d1, d2, &base::numeric).x() * base::m_multiplier.x();
    }

    // n = ((2R - 1)·s, (2G - 1)·s, 2B - 1) / |n| with s the multiplier's luminance; a blend
    // with no direction (|n| = 0) gives the unperturbed normal (0, 0, 1).
    void evaluate_normal(const tex_surface_query_t& q) override
    {
        simd::float4 p, d1, d2;
        map_hit(q, p, d1, d2);
        const simd::float4 c = base::filtered(p.x(), p.y(), d1, d2, &base::normal);
        const simd::float4& m = base::m_multiplier;
        const float s = 0.2126f * m.x() + 0.7152f * m.y() + 0.0722f * m.z();
        // The fourth lane is multiplied by 0, so only three lanes set the length. Example: a blend
        // of (0.5, 0.5, 1) with a white multiplier (s = 1) gives n = (0, 0, 1), already of unit
        // length.
        const simd::float4 n = (c * simd::float4(2.0f) - simd::float4(1.0f)) * simd::float4(s, s, 1.0f, 0.0f);
        const float len2 = simd::dot3(n, n);
        // A zero, NaN or infinite squared length falls back to (0, 0, 1). With s = 0 only 2B - 1
        // remains, so B = 0.5 also lands on the fallback.
        const simd::float4 unit = len2 > 0.0f && std::isfinite(len2) ? n * simd::rsqrt(len2) : simd::float4(0, 0, 1, 0);
        // Four floats are written, the fourth always 0, so the value record needs room for four.
        unit.storeu(q.value);
    }

private:
    // (r·m0, g·m1, b·m2, b·m2): the fourth lane copies the third.
    void store_colour(const simd::float4& c, float* out) const
    {
        const simd::float4 v = c * base::m_multiplier;
        // The value record must hold four floats.
        simd::shuffle<0, 1, 2, 2>(v).storeu(out);
    }
};

template <typename P>
image_texture_t* new_image_texture(const plexo::iptr<i_image_t>& image, const simd::float4& multiplier,
                                   const plexo::iptr<plexo::i_unknown_t>& mapping)
{
    // Returned as image_texture_t, so create handles one type for every layout.
    return new image_texture_of<P>(image, multiplier, mapping);
}

} // namespace VORTA_NS

// Expands to an explicit instantiation definition. Each layout should appear in exactly one file;
// otherwise new_image_texture<P> is defined more than once.
#define VORTA_INSTANTIATE_IMAGE_TEXTURE(P)                                                             \
    template image_texture_t* new_image_texture<P>(const plexo::iptr<i_image_t>&, const simd::float4&, \
                                                   const plexo::iptr<plexo::i_unknown_t>&);
