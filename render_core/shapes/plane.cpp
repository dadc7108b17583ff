/*
 * Builds the plane from node parameters and answers Embree's bounds, intersect and occlusion
 * callbacks with an analytic test against z = 0, then turns hits into surface records. Both ray
 * callbacks share candidate(), which finds t and (u, v) and rejects points outside the unit
 * square; they differ only in passing the hit to offer_hit or offer_occlusion. For light sampling,
 * fill_sample maps a 2D sample to a world point and frame, and the area and solid-angle queries
 * derive their densities from area() under the instance matrix. Width, height and their
 * reciprocals are fixed at construction.
 */
#include "shapes/plane.h"

#include "base/surface_record.h"
#include "params/param_access.h"
#include "shapes/tangent_frame.h"

#include "scenix/node.h"
#include "scenix/params.h"

#include <cmath>

namespace VORTA_NS {

using simd::float4;

void plane_t::create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                     const plexo::iptr<plexo::i_unknown_t>& filter_source,
                     const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
{
    out = plexo::iptr<i_shape_t>(new plane_t(node, filter_source, displacement, tessellation));
}

plane_t::plane_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
                 const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
    : sphere_plane_base_t(node, filter_source, displacement, tessellation)
{
    // A missing parameter leaves the in-class default of 1; the reciprocals are taken after both
    // reads so that candidate() multiplies by values that match the stored size.
    const auto params = scenix::node_params(node);
    try_get_param(params, scenix::params::_width_, m_width);
    try_get_param(params, scenix::params::_height_, m_height);
    m_inv_width = refined_reciprocal(m_width);
    m_inv_height = refined_reciprocal(m_height);
}

void plane_t::bounds(const RTCBoundsFunctionArguments* args)
{
    const plane_t& s = shape_of<plane_t>(args->geometryUserPtr);
    // Object-space box: width 2, height 4 gives x in [−1, 1] and y in [−2, 2]; the ±1e-5 z slab
    // gives the flat rectangle a box of non-zero thickness.
    const float hw = 0.5f * s.m_width, hh = 0.5f * s.m_height;
    *args->bounds_o = {-hw, -hh, -0.00001f, 0, hw, hh, 0.00001f, 0};
}

bool plane_t::candidate(const float o[3], const float d[3], float tnear, float tfar, float& t,
                        RTCHit& hit) const noexcept
{
    // With d_z exactly zero the ray never crosses z = 0, so it is rejected before the division.
    if (d[2] == 0.0f)
        return false; // parallel to the plane
    // Solves o_z + t·d_z = 0: o = (0, 0, 2), d = (0, 0, −1) gives t = 2.
    t = -o[2] / d[2];
    // Written negated so that a NaN t fails as well.
    if (!(tnear <= t && t <= tfar))
        return false;
    // Maps x = −width/2 to u = 0 and x = +width/2 to u = 1; with width 2, a hit at x = 0.5 gives u
    // = 0.5·0.5 + 0.5 = 0.75.
    const float u = (o[0] + t * d[0]) * m_inv_width + 0.5f;
    const float v = (o[1] + t * d[1]) * m_inv_height + 0.5f;
    // The edges count as hits; the negated form also rejects NaN coordinates.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    // The geometric normal is always +z, whichever side the ray comes from.
    hit = RTCHit{};
    hit.Ng_z = 1.0f;
    hit.u = u;
    hit.v = v;
    return true;
}

void plane_t::intersect(const RTCIntersectFunctionNArguments* args)
{
    const plane_t& s = shape_of<plane_t>(args->geometryUserPtr);
    const unsigned N = args->N;
    RTCRayN* rays = RTCRayHitN_RayN(args->rayhit, N);
    for (unsigned i = 0; i < N; ++i) {
        // Only lanes marked −1 are active.
        if (args->valid[i] != -1)
            continue;
        const float o[3] = {RTCRayN_org_x(rays, N, i), RTCRayN_org_y(rays, N, i), RTCRayN_org_z(rays, N, i)};
        const float d[3] = {RTCRayN_dir_x(rays, N, i), RTCRayN_dir_y(rays, N, i), RTCRayN_dir_z(rays, N, i)};
        float t;
        RTCHit hit;
        if (!s.candidate(o, d, RTCRayN_tnear(rays, N, i), RTCRayN_tfar(rays, N, i), t, hit))
            continue;
        // candidate() zeroes the ids, so they are filled here from the callback arguments.
        hit.primID = args->primID;
        hit.geomID = args->geomID;
        offer_hit(args, i, t, hit);
    }
}

void plane_t::occluded(const RTCOccludedFunctionNArguments* args)
{
    const plane_t& s = shape_of<plane_t>(args->geometryUserPtr);
    const unsigned N = args->N;
    for (unsigned i = 0; i < N; ++i) {
        if (args->valid[i] != -1)
            continue;
        RTCRayN* rays = args->ray;
        const float o[3] = {RTCRayN_org_x(rays, N, i), RTCRayN_org_y(rays, N, i), RTCRayN_org_z(rays, N, i)};
        const float d[3] = {RTCRayN_dir_x(rays, N, i), RTCRayN_dir_y(rays, N, i), RTCRayN_dir_z(rays, N, i)};
        float t;
        RTCHit hit;
        if (!s.candidate(o, d, RTCRayN_tnear(rays, N, i), RTCRayN_tfar(rays, N, i), t, hit))
            continue;
        hit.primID = args->primID;
        hit.geomID = args->geomID;
        offer_occlusion(args, i, t, hit);
    }
}

// p = ((u − 0.5)·width, (v − 0.5)·height, 0), so dp/du = (width, 0, 0) and
// dp/dv = (0, height, 0).
void plane_t::fill_surface_record(const RTCRay&, const RTCHit& hit, surface_record_t& record)
{
    // Reset first so that fields not set below keep their defaults.
    record = surface_record_t{};
    record.u = hit.u;
    record.v = hit.v;
    record.p = float4((hit.u - 0.5f) * m_width, (hit.v - 0.5f) * m_height, 0.0f, 0.0f);
    record.dpdu = float4(m_width, 0.0f, 0.0f, 0.0f);
    record.dpdv = float4(0.0f, m_height, 0.0f, 0.0f);
    record.ng = float4(hit.Ng_x, hit.Ng_y, hit.Ng_z, 0.0f);
    record.uv = float4(hit.u, hit.v, 0.0f, 0.0f);
    // The shading frame is the fixed object axes: s = x, t = y, ns = z.
    record.s = float4(1.0f, 0.0f, 0.0f, 0.0f);
    record.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    record.ns = float4(0.0f, 0.0f, 1.0f, 0.0f);
    record.prim_id = hit.primID;
}

float plane_t::area(const math::affine& matrix) const noexcept
{
    // |Lx × Ly| is the factor by which the matrix scales areas in the xy plane: scaling x by 2 and
    // y by 3 gives 6, so a 1×1 plane has area 6.
    const float4 c = simd::cross3(matrix.x, matrix.y);
    return m_width * m_height * std::sqrt(simd::dot3(c, c));
}

void plane_t::fill_sample(const math::affine& matrix, const math::vec2f& xi, std::uint32_t prim,
                          surface_record_t& record) const noexcept
{
    const float4 n_w = transformed_normal(matrix.linear(), float4(0, 0, 1, 0));
    record = surface_record_t{};
    record.u = xi.x;
    record.v = xi.y;
    // w = 1 so that the matrix's translation applies to the point.
    record.p = math::apply_point(matrix, float4((xi.x - 0.5f) * m_width, (xi.y - 0.5f) * m_height, 0.0f, 1.0f));
    record.ng = n_w;
    record.ns = n_w;
    record.uv = float4(xi.x, xi.y, 0.0f, 0.0f);
    // A degenerate matrix gives a zero normal; s and t then stay zero from the reset.
    if (simd::dot3(n_w, n_w) > 0) {
        const tangent_pair_t f = tangent_frame(n_w);
        record.s = f.a;
        record.t = f.b;
    }
    record.prim_id = prim;
}

void plane_t::add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list)
{
    const float hw = 0.5f * m_width, hh = 0.5f * m_height;
    // The emitter box uses a thinner z slab than bounds() before being carried to world space.
    const box_t box = transform_box({float4(-hw, -hh, -0.0000005f, 0), float4(hw, hh, 0.0000005f, 0)}, matrix);
    emitter_primitive_t e;
    e.lower = box.lower;
    e.upper = box.upper;
    e.normal = transformed_normal(matrix.linear(), float4(0, 0, 1, 0));
    e.area = area(matrix);
    // The plane has a single primitive, so its id is always 0.
    e.prim_id = 0;
    list.push_back(e);
}

void plane_t::sample_area(const area_sample_query_t& q)
{
    *q.is_delta = false;
    fill_sample(*q.matrix, *q.samples, *q.prim_id, *q.surface);
    // Uniform over the area: pdf 1/A; a zero area gives pdf 0 and an invalid sample.
    const float A = area(*q.matrix);
    *q.pdf = A > 0 ? 1.0f / A : 0.0f;
    *q.valid = A > 0;
}

void plane_t::sample_solid_angle(const solid_angle_sample_query_t& q)
{
    *q.is_delta = false;
    fill_sample(*q.matrix, *q.samples, *q.prim_id, *q.surface);
    const float A = area(*q.matrix);
    // The area density is converted to solid angle as d²/(A·cosθ): A = 4, distance 2, cosθ = 1
    // gives pdf 4/(4·1) = 1.
    const float4 D = q.surface->p - *q.reference;
    const float d2 = simd::dot3(D, D);
    const float distance = std::sqrt(d2);
    // A reference point on the sample gives a zero direction, so cosθ is 0 and the sample is
    // invalid.
    const float4 direction = distance > 0 ? D * (1.0f / distance) : float4();
    // The absolute value gives a reference behind the plane the same density as one in front of
    // it.
    const float cos_theta = std::abs(simd::dot3(q.surface->ng, direction));
    q.direction->direction = direction;
    q.direction->pdf = A > 0 && cos_theta > 0 ? d2 / (A * cos_theta) : 0.0f;
    *q.distance = distance;
    *q.valid = distance > 0 && A > 0 && cos_theta > 0;
}

void plane_t::pdf_area(const area_pdf_query_t& q)
{
    const float A = area(*q.matrix);
    *q.pdf = A > 0 ? 1.0f / A : 0.0f;
    *q.valid = A > 0;
}

void plane_t::pdf_solid_angle(const solid_angle_pdf_query_t& q)
{
    const float A = area(*q.matrix);
    // The normal is derived from the matrix rather than read from the surface record, and the
    // direction comes from the query.
    const float4 n = transformed_normal(q.matrix->linear(), float4(0, 0, 1, 0));
    const float4 D = q.surface->p - *q.reference;
    const float d2 = simd::dot3(D, D);
    const float cos_theta = std::abs(simd::dot3(n, *q.direction));
    *q.pdf = A > 0 && cos_theta > 0 ? d2 / (A * cos_theta) : 0.0f;
    *q.valid = d2 > 0 && A > 0 && cos_theta > 0;
}

} // namespace VORTA_NS
