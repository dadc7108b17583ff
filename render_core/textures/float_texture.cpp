/*
 * Implements the constant scalar texture. create makes the only instances, and every lookup writes
 * just the stored value; none reads the query's coordinates, footprint, hit or context.
 */
#include "textures/float_texture.h"

#include "textures/texture_queries.h"

namespace VORTA_NS {

namespace {

void fill4(float* out, float v) { out[0] = out[1] = out[2] = out[3] = v; }

} // namespace

void float_t::create(plexo::iptr<i_param_t>& out, float value)
{
    // The constructor is private, so create is the single way to build one. The new object is
    // handed to out through its i_param_t base.
    out = plexo::iptr<i_param_t>(static_cast<i_param_t*>(new float_t(value)));
}

void float_t::lookup(const tex2d_query_t& q) { *q.value = m_value; }

void float_t::lookup_derivatives(const tex2d_ref_query_t& q)
{
    *q.value = m_value;
    // A constant has zero slope along u and along v.
    q.derivatives[0] = q.derivatives[1] = 0.0f;
}

void float_t::lookup_spectrum(const tex2d_ref_query_t& q) { fill4(q.value, m_value); }

void float_t::evaluate_spectrum(const tex_surface_query_t& q) { fill4(q.value, m_value); }

void float_t::evaluate_numeric(const tex_surface_query_t& q) { *q.value = m_value; }

void float_t::evaluate_normal(const tex_surface_query_t& q) { fill4(q.value, m_value); }

} // namespace VORTA_NS
