#include "surface/normal_mapping.h"

#include "base/surface_record.h"
#include "bsdf/surface_queries.h"
#include "ids.h"
#include "textures/texture_queries.h"

#include <stdexcept>

namespace VORTA_NS {

namespace {

// Below this squared length a projected tangent is too short to give a direction.
constexpr float min_length2 = 1e-8f;

float4 unit(const float4& v) noexcept { return v * simd::rsqrt(float4(simd::dot3(v, v))).x(); }

// v with its component along the unit n removed.
float4 orthogonal_part(const float4& v, const float4& n) noexcept { return v - n * simd::dot3(v, n); }

} // namespace

bsdf_frame_t frame_around(const float4& n, const surface_record_t& hit) noexcept
{
    float4 s = orthogonal_part(hit.s, n);
    if (!(simd::dot3(s, s) > min_length2))
        s = simd::cross3(hit.t, n);
    if (!(simd::dot3(s, s) > min_length2)) {
        // any perpendicular: the cross product with the axis least aligned with n
        const float4 axis = std::abs(n.x()) < 0.5f ? float4(1, 0, 0, 0) : float4(0, 1, 0, 0);
        s = simd::cross3(axis, n);
    }
    s = unit(s);
    return {s, simd::cross3(n, s), n, hit.dndu, hit.dndv};
}

plexo::iptr<i_param_t> normal_mapping_t::create(const plexo::iptr<i_surface_normal_t>& normal)
{
    if (!normal)
        throw std::invalid_argument("normal mapping: no normal texture");
    return plexo::iptr<i_param_t>(static_cast<i_param_t*>(new normal_mapping_t(normal)));
}

bool normal_mapping_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_normal_displacement)
        return plexo::answer(out, static_cast<i_normal_displacement_t*>(this));
    return param_t::query_interface(iid, out);
}

void normal_mapping_t::make_frame(normal_displacement_query_t& q)
{
    const surface_record_t& h = *q.hit;
    alignas(16) float m[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    m_normal->evaluate_normal({&h, m, q.context});
    float4 c = h.s * m[0] + h.t * m[1] + h.ns * m[2];
    if (!(simd::dot3(h.ng, c) > 0.0f))
        c = -c;
    const float len2 = simd::dot3(c, c);
    // A texel that gives no direction leaves the hit's own normal.
    const float4 n = len2 > min_length2 && std::isfinite(len2) ? unit(c) : h.ns;
    *q.frame = frame_around(n, h);
}

} // namespace VORTA_NS
