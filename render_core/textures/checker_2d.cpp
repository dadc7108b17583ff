/*
 * Implements the checker texture. The constructor asks each operand for its five texture
 * interfaces and asks the mapping for its 2D and surface forms, keeping null for any that is not
 * answered. Each lookup first finds the square's parity, through the 2D mapping for (u, v) queries
 * or the surface mapping for hit queries. It then hands the unchanged query to operand B on odd
 * squares and operand A on even ones, and writes a fixed default when that operand lacks the
 * interface. mean() ignores the squares.
 */
#include "textures/checker_2d.h"

#include "base/surface_record.h"
#include "ids.h"
#include "textures/texture_queries.h"

#include <cmath>

namespace VORTA_NS {

namespace {

template <class I>
plexo::iptr<I> ask(const plexo::iptr<plexo::i_unknown_t>& object, const plexo::guid_t& iid)
{
    // A null result is kept; each lookup checks it and writes a default in its place.
    return plexo::iptr<I>::query(object, iid);
}

void zero4(float* out) { out[0] = out[1] = out[2] = out[3] = 0.0f; }

} // namespace

checker_2d_t::checker_2d_t(const plexo::iptr<plexo::i_unknown_t>& a, const plexo::iptr<plexo::i_unknown_t>& b,
                           const plexo::iptr<plexo::i_unknown_t>& mapping)
    : m_numeric_a(ask<i_2d_numeric_t>(a, iid_2d_numeric)), m_numeric_b(ask<i_2d_numeric_t>(b, iid_2d_numeric)),
      m_spectrum_a(ask<i_2d_spectrum_t>(a, iid_2d_spectrum)), m_spectrum_b(ask<i_2d_spectrum_t>(b, iid_2d_spectrum)),
      m_surface_spectrum_a(ask<i_surface_spectrum_t>(a, iid_surface_spectrum)),
      m_surface_spectrum_b(ask<i_surface_spectrum_t>(b, iid_surface_spectrum)),
      m_surface_normal_a(ask<i_surface_normal_t>(a, iid_surface_normal)),
      m_surface_normal_b(ask<i_surface_normal_t>(b, iid_surface_normal)),
      m_surface_numeric_a(ask<i_surface_numeric_t>(a, iid_surface_numeric)),
      m_surface_numeric_b(ask<i_surface_numeric_t>(b, iid_surface_numeric)),
      m_uv_mapping(ask<i_uvw_mapping_t>(mapping, iid_uvw_mapping)),
      m_surface_mapping(ask<i_surface_uvw_mapping_t>(mapping, iid_surface_uvw_mapping))
{
}

void checker_2d_t::create(plexo::iptr<i_param_t>& out, const plexo::iptr<plexo::i_unknown_t>& operand_a,
                          const plexo::iptr<plexo::i_unknown_t>& operand_b,
                          const plexo::iptr<plexo::i_unknown_t>& mapping)
{
    out = plexo::iptr<i_param_t>(static_cast<i_param_t*>(new checker_2d_t(operand_a, operand_b, mapping)));
}

bool checker_2d_t::odd_square(float u, float v) noexcept
{
    // Example: (-0.5, 2.3) floors to (-1, 2), so k = 1, which is odd and selects operand B.
    const float fu = std::floor(u), fv = std::floor(v);
    // The limit is 2^31: floors inside (-2^31, 2^31) convert to int32 without overflow. NaN and
    // infinities fail the comparison and count as even.
    const float limit = 2147483648.0f;
    if (!(std::fabs(fu) < limit && std::fabs(fv) < limit))
        return false;
    // Widening to 64 bits before the add keeps the sum of two int32 values from overflowing. k & 1
    // gives the parity for negative k too, e.g. -1 & 1 = 1.
    const std::int64_t k = std::int64_t(std::int32_t(fu)) + std::int32_t(fv);
    return (k & 1) != 0;
}

// The 2D lookups map (u, v, 1, 1): the third coordinate is 1 here, 0 in image textures.
bool checker_2d_t::odd_2d(const float* uv, path_context_t* context) const
{
    simd::float4 p(uv[0], uv[1], 1.0f, 1.0f);
    if (m_uv_mapping) {
        const simd::float4 zero;
        simd::float4 d1, d2;
        // p fills two places of the query, and the parity is read back from p after the call; d1
        // and d2 are not used.
        m_uv_mapping->map({&p, &zero, &zero, &p, &d1, &d2, context});
    }
    return odd_square(p.x(), p.y());
}

bool checker_2d_t::odd_hit(const tex_surface_query_t& query) const
{
    if (!m_surface_mapping)
        return odd_square(query.hit->uv.x(), query.hit->uv.y());
    simd::float4 p, dx, dy;
    m_surface_mapping->map({query.hit, &p, &dx, &dy, query.context});
    return odd_square(p.x(), p.y());
}

void checker_2d_t::lookup(const tex2d_query_t& q)
{
    // Binding to the member by reference avoids an iptr copy on every lookup.
    const auto& t = odd_2d(q.uv, q.context) ? m_numeric_b : m_numeric_a;
    if (t)
        t->lookup(q);
    else
        *q.value = 0.0f;
}

void checker_2d_t::lookup_derivatives(const tex2d_ref_query_t& q)
{
    const auto& t = odd_2d(q.uv, q.context) ? m_numeric_b : m_numeric_a;
    if (t) {
        t->lookup_derivatives(q);
        return;
    }
    *q.value = 0.0f;
    q.derivatives[0] = q.derivatives[1] = 0.0f;
}

float checker_2d_t::mean()
{
    // Only the 2D spectrum interfaces are used, so an operand that answers just i_2d_numeric_t
    // adds 0. Example: means 0.2 and missing give 0.1.
    const float b = m_spectrum_b ? m_spectrum_b->mean() : 0.0f;
    const float a = m_spectrum_a ? m_spectrum_a->mean() : 0.0f;
    return (a + b) * 0.5f;
}

void checker_2d_t::lookup_spectrum(const tex2d_ref_query_t& q)
{
    const auto& t = odd_2d(q.uv, q.context) ? m_spectrum_b : m_spectrum_a;
    if (t)
        t->lookup_spectrum(q);
    else
        zero4(q.value);
}

void checker_2d_t::evaluate_spectrum(const tex_surface_query_t& q)
{
    // Hit queries decide the parity through the surface mapping in odd_hit, never through the 2D
    // one.
    const auto& t = odd_hit(q) ? m_surface_spectrum_b : m_surface_spectrum_a;
    if (t)
        t->evaluate_spectrum(q);
    else
        zero4(q.value);
}

void checker_2d_t::evaluate_numeric(const tex_surface_query_t& q)
{
    const auto& t = odd_hit(q) ? m_surface_numeric_b : m_surface_numeric_a;
    if (t)
        t->evaluate_numeric(q);
    else
        *q.value = 0.0f;
}

void checker_2d_t::evaluate_normal(const tex_surface_query_t& q)
{
    const auto& t = odd_hit(q) ? m_surface_normal_b : m_surface_normal_a;
    if (t) {
        t->evaluate_normal(q);
        return;
    }
    zero4(q.value);
    // The four floats end as (0, 0, 1, 0).
    q.value[2] = 1.0f; // the unperturbed normal
}

} // namespace VORTA_NS
