/*
 * Implements the constant colour texture. Every query ignores its coordinates: the colour and
 * normal queries copy the four stored floats, and the scalar queries return a weighted luminance.
 */
#include "textures/color.h"

#include "textures/texture_queries.h"

namespace VORTA_NS {

namespace {

// The sums run as (green term + red term) + blue term.
float luminance_2d(const simd::float4& c) { return (0.71516f * c.y() + 0.212671f * c.x()) + 0.072169f * c.z(); }
float luminance_surface(const simd::float4& c) { return (0.7152f * c.y() + 0.2126f * c.x()) + 0.0722f * c.z(); }

} // namespace

void color_t::create(plexo::iptr<i_param_t>& out, const simd::float4& colour)
{
    out = plexo::iptr<i_param_t>(static_cast<i_param_t*>(new color_t(colour)));
}

// Example: (1, 0, 0, a) gives 0.212671 here and 0.2126 from evaluate_numeric.
void color_t::lookup(const tex2d_query_t& q) { *q.value = luminance_2d(m_colour); }

void color_t::lookup_derivatives(const tex2d_ref_query_t& q)
{
    *q.value = luminance_2d(m_colour);
    // The value is constant, so both derivatives are 0.
    q.derivatives[0] = q.derivatives[1] = 0.0f;
}

float color_t::mean() { return luminance_2d(m_colour); }

void color_t::lookup_spectrum(const tex2d_ref_query_t& q) { m_colour.storeu(q.value); }

void color_t::evaluate_spectrum(const tex_surface_query_t& q) { m_colour.storeu(q.value); }

void color_t::evaluate_numeric(const tex_surface_query_t& q) { *q.value = luminance_surface(m_colour); }

void color_t::evaluate_normal(const tex_surface_query_t& q) { m_colour.storeu(q.value); }

} // namespace VORTA_NS
