// The surface record of a hit on a mesh: plain triangles and quads from the node's
// arrays, subdivision surfaces through Embree's interpolation.

#include "shapes/mesh.h"

#include "shapes/tangent_frame.h"

#include <cmath>

namespace VORTA_NS {

using simd::float4;

namespace {

template <class V>
float4 load(const std::vector<V>& a, std::uint32_t i) noexcept
{
    return float4::load(a[i].v);
}

// The unit vector along n, or `fallback` when the squared length is not positive (zero, or NaN,
// which fails the comparison). Example: (0, 3, 4) gives (0, 0.6, 0.8).
float4 unit_or(const float4& n, const float4& fallback) noexcept
{
    const float len2 = simd::dot3(n, n);
    return len2 > 0 ? n * simd::rsqrt(len2) : fallback;
}

// The triangle a hit lies on: corner indices and barycentric weights b1, b2 (b0 = 1 − b1 − b2).
struct triangle_hit {
    std::uint32_t i0, i1, i2;
    float b1, b2;
};

// A quad v0 v1 v2 v3 is the triangles (v0, v1, v3) and (v2, v3, v1); Embree's quad
// parameters (u, v) fall in the second when u + v > 1, with weights u' = 1 − u, v' = 1 − v.
triangle_hit quad_triangle(const std::uint32_t* q, float u, float v) noexcept
{
    // Example: u = 0.75 and v = 0.5 sum to 1.25, so the corners are q2, q3, q1 with b1 = 0.25 on
    // q3, b2 = 0.5 on q1 and b0 = 0.25 on q2; at u = v = 1 all the weight falls on q2.
    if (u + v <= 1.0f)
        return {q[0], q[1], q[3], u, v};
    return {q[2], q[3], q[1], 1.0f - u, 1.0f - v};
}

} // namespace

void mesh_t::fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record)
{
    // The last build's type decides; a subdivision hit lies on the refined surface, not on the
    // node's flat faces, so it needs Embree's interpolation.
    if (m_rtc_type == RTC_GEOMETRY_TYPE_SUBDIVISION)
        fill_subdivision_record(ray, hit, record);
    else
        fill_triangle_record(ray, hit, record);
}

void mesh_t::fill_triangle_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const
{
    // primID counts faces, so a face starts at primID·3 or primID·4 indices.
    const std::uint32_t* face = m_indices->data() + std::size_t(hit.primID) * face_size();
    const triangle_hit tri = m_quads ? quad_triangle(face, hit.u, hit.v)
                                     : triangle_hit{face[0], face[1], face[2], hit.u, hit.v};
    const float b0 = 1.0f - tri.b1 - tri.b2, b1 = tri.b1, b2 = tri.b2;

    const auto& P = *m_positions;
    const float4 p0 = load(P, tri.i0), p1 = load(P, tri.i1), p2 = load(P, tri.i2);
    const float4 p = b0 * p0 + b1 * p1 + b2 * p2;
    const float4 dp1 = p1 - p0, dp2 = p2 - p0;
    // Embree's geometric normal, only normalized; its orientation is left as Embree reports it.
    const float4 ng = simd::normalize3(float4(hit.Ng_x, hit.Ng_y, hit.Ng_z, 0.0f));

    float4 uv, duv1, duv2;
    if (has_set(0)) {
        const float4 dir(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
        // A ray travelling along the normal meets the back side, which uses set 1 when present;
        // otherwise set 0 serves both sides.
        const bool back = has_set(1) && simd::dot3(dir, ng) >= 0.0f;
        const auto& A = (*m_attribute_sets)[back ? 1 : 0];
        const float4 a0 = load(A, tri.i0), a1 = load(A, tri.i1), a2 = load(A, tri.i2);
        uv = b0 * a0 + b1 * a1 + b2 * a2;
        duv1 = a1 - a0;
        duv2 = a2 - a0;
    }

    // Position and normal derivatives with respect to the texture coordinates: solve
    // [dp1 dp2] = [dpdu dpdv] · [duv1 duv2].
    const float det = duv1.x() * duv2.y() - duv1.y() * duv2.x();
    // Example: duv1 = (1, 0) and duv2 = (0, 1) give det = 1, dpdu = dp1 and dpdv = dp2. Texture
    // coordinates that collapse the triangle fall back to a frame around ng.
    const bool degenerate = std::abs(det) < 1e-8f;
    const float inv_det = degenerate ? 0.0f : simd::rcp(det);
    float4 dpdu, dpdv;
    if (!degenerate) {
        dpdu = (duv2.y() * dp1 - duv1.y() * dp2) * inv_det;
        dpdv = (duv1.x() * dp2 - duv2.x() * dp1) * inv_det;
    } else {
        const tangent_pair_t f = tangent_frame(ng);
        dpdu = f.a;
        dpdv = f.b;
    }

    float4 ns = ng, dndu, dndv;
    if (!m_normals->empty()) {
        const auto& N = *m_normals;
        const float4 n0 = load(N, tri.i0), n1 = load(N, tri.i1), n2 = load(N, tri.i2);
        // Opposing corner normals can blend to zero; then the geometric normal stands in, and the
        // result is always turned to ng's side.
        ns = unit_or(b0 * n0 + b1 * n1 + b2 * n2, ng);
        if (simd::dot3(ns, ng) < 0.0f)
            ns = -ns;
        const float4 dn1 = n1 - n0, dn2 = n2 - n0;
        if (!degenerate) {
            dndu = (duv2.y() * dn1 - duv1.y() * dn2) * inv_det;
            dndv = (duv1.x() * dn2 - duv2.x() * dn1) * inv_det;
        } else if (const float4 dn = simd::cross3(dn2, dn1); simd::dot3(dn, dn) > 0.0f) {
            const tangent_pair_t f = tangent_frame(dn);
            dndu = f.a;
            dndv = f.b;
        }
    }

    // Reset first so unwritten fields keep their defaults; u and v are Embree's hit parameters,
    // which for a quad are not the triangle weights above.
    record = surface_record_t{};
    record.u = hit.u;
    record.v = hit.v;
    record.p = p;
    record.dpdu = dpdu;
    record.dpdv = dpdv;
    record.ng = ng;
    record.uv = uv;
    // s is perpendicular to both dpdv and ns, so t = ns × s is dpdv's direction projected onto the
    // plane perpendicular to ns.
    record.s = simd::normalize3(simd::cross3(dpdv, ns));
    record.t = simd::cross3(ns, record.s);
    record.ns = ns;
    record.dndu = dndu;
    record.dndv = dndv;
    record.prim_id = hit.primID;
}

void mesh_t::fill_subdivision_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const
{
    alignas(16) float dPdu[4] = {}, dPdv[4] = {};
    // Only the position's derivatives along Embree's (u, v) are requested; the point itself is not
    // interpolated, so record.p keeps its reset value.
    rtcInterpolate1(m_geometry, hit.primID, hit.u, hit.v, RTC_BUFFER_TYPE_VERTEX, 0, nullptr, dPdu, dPdv, 3);
    const float4 ng = simd::normalize3(float4(hit.Ng_x, hit.Ng_y, hit.Ng_z, 0.0f));

    float uv[2] = {}, uv_du[2] = {}, uv_dv[2] = {};
    if (has_set(0)) {
        const float4 dir(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
        const bool back = has_set(1) && simd::dot3(dir, ng) >= 0.0f;
        // Slot 1 holds set 0 and slot 2 holds set 1, two floats each.
        rtcInterpolate1(m_geometry, hit.primID, hit.u, hit.v, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, back ? 2 : 1, uv, uv_du,
                        uv_dv, 2);
    }

    const float det = uv_du[0] * uv_dv[1] - uv_du[1] * uv_dv[0];
    float4 dpdu, dpdv, ns = ng;
    // The same solve as for triangles, with a tighter threshold, turns Embree's patch derivatives
    // into derivatives along the texture coordinates.
    if (std::abs(det) >= 1e-10f) {
        const float inv_det = simd::rcp(det);
        const float4 Pu = float4::load(dPdu), Pv = float4::load(dPdv);
        dpdu = (uv_dv[1] * Pu - uv_du[1] * Pv) * inv_det;
        dpdv = (uv_du[0] * Pv - uv_dv[0] * Pu) * inv_det;
        if (m_context.displacement_fn) {
            // The displaced surface's tangents: the height's slope along the normal added
            // to the smooth surface's tangents.
            const std::uint32_t time_step = 0;
            float4 offset, d_s, d_t;
            // The query points at locals for the primitive, time step 0, texture coordinates and
            // normal; displace_derivatives writes d_s and d_t, which are scaled by the
            // constructor's 0.001 × extent factor.
            displacement_derivatives_query_t q{
                static_cast<const i_shape_t*>(this), &hit.primID, &time_step, uv, &ng, &offset, &d_s, &d_t,
                &m_context.texture_context};
            m_displacement->displace_derivatives(q);
            const float4 du = dpdu + m_context.scale * d_s, dv = dpdv + m_context.scale * d_t;
            ns = unit_or(simd::cross3(du, dv), ng);
        }
    } else {
        // A degenerate texture mapping keeps ns = ng and uses a frame around it.
        const tangent_pair_t f = tangent_frame(ng);
        dpdu = f.a;
        dpdv = f.b;
    }

    // dndu and dndv are never filled for subdivision hits, so they keep their reset values.
    record = surface_record_t{};
    record.u = hit.u;
    record.v = hit.v;
    record.dpdu = dpdu;
    record.dpdv = dpdv;
    record.ng = ng;
    record.uv = float4(uv[0], uv[1], 0.0f, 0.0f);
    record.s = simd::normalize3(simd::cross3(dpdv, ns));
    record.t = simd::cross3(ns, record.s);
    record.ns = ns;
    record.prim_id = hit.primID;
}

} // namespace VORTA_NS
