#include "shapes/sphere.h"

#include "base/surface_record.h"
#include "math/constants.h"
#include "params/param_access.h"
#include "shapes/tangent_frame.h"

#include "scenix/node.h"
#include "scenix/params.h"

#include <cmath>
#include <numbers>

namespace VORTA_NS {

using simd::float4;

namespace {

// The parameters (u, v) of the unit direction n.
math::vec2f sphere_uv(float nx, float ny, float nz) noexcept
{
    float phi = std::atan2(ny, nx);
    if (phi < 0)
        phi += 2.0f * math::pi;
    const float z = std::fmin(std::fmax(nz, -1.0f), 1.0f);
    return {phi * (0.5f / math::pi), std::acos(z) * (1.0f / math::pi)};
}

// The two roots of |o + t·d|² = r² (t_near ≤ t_far); false when the line misses or
// touches the sphere. The discriminant b² − 4ac cancels badly for a far origin (both terms
// grow as |o|², so a ray from a distance of 100 radii lands up to 1e-3 radii off the
// surface, and a path leaving such a point meets the sphere again); it is taken instead as
// 4a·(r² − |l|²), l = o − (o·d/a)·d the point of the line nearest the centre, whose terms
// stay of the order of r².
bool sphere_roots(float ox, float oy, float oz, float dx, float dy, float dz, float r, float& t_near, float& t_far)
{
    const float a = dx * dx + dy * dy + dz * dz;
    const float half_b = ox * dx + oy * dy + oz * dz;
    const float c = ox * ox + oy * oy + oz * oz - r * r;
    const float s = half_b / a;
    const float lx = ox - s * dx, ly = oy - s * dy, lz = oz - s * dz;
    const float quarter_disc = a * (r * r - (lx * lx + ly * ly + lz * lz));
    if (!(quarter_disc > 0.0f))
        return false;
    const float root = std::sqrt(quarter_disc);
    const float q = half_b < 0 ? root - half_b : -(half_b + root);
    const float t0 = q / a, t1 = c / q;
    t_near = std::fmin(t0, t1);
    t_far = std::fmax(t0, t1);
    return true;
}

struct lane_ray {
    float ox, oy, oz, dx, dy, dz, tnear, tfar;
};

lane_ray read_lane(RTCRayN* rays, unsigned N, unsigned i)
{
    return {RTCRayN_org_x(rays, N, i), RTCRayN_org_y(rays, N, i), RTCRayN_org_z(rays, N, i), RTCRayN_dir_x(rays, N, i),
            RTCRayN_dir_y(rays, N, i), RTCRayN_dir_z(rays, N, i), RTCRayN_tnear(rays, N, i), RTCRayN_tfar(rays, N, i)};
}

// The candidate hit at distance t of a lane.
RTCHit sphere_hit(const lane_ray& ray, float t, float inv_r, unsigned prim, unsigned geom)
{
    RTCHit hit{};
    hit.Ng_x = (ray.ox + t * ray.dx) * inv_r;
    hit.Ng_y = (ray.oy + t * ray.dy) * inv_r;
    hit.Ng_z = (ray.oz + t * ray.dz) * inv_r;
    const math::vec2f uv = sphere_uv(hit.Ng_x, hit.Ng_y, hit.Ng_z);
    hit.u = uv.x;
    hit.v = uv.y;
    hit.primID = prim;
    hit.geomID = geom;
    return hit;
}

} // namespace

void sphere_t::create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                      const plexo::iptr<plexo::i_unknown_t>& filter_source,
                      const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
{
    out = plexo::iptr<i_shape_t>(new sphere_t(node, filter_source, displacement, tessellation));
}

sphere_t::sphere_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
                   const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
    : sphere_plane_base_t(node, filter_source, displacement, tessellation)
{
    try_get_param(scenix::node_params(node), scenix::params::_radius_, m_radius);
    m_inv_radius = refined_reciprocal(m_radius);
}

void sphere_t::bounds(const RTCBoundsFunctionArguments* args)
{
    const float r = shape_of<sphere_t>(args->geometryUserPtr).m_radius;
    *args->bounds_o = {-r, -r, -r, 0, r, r, r, 0};
}

void sphere_t::intersect(const RTCIntersectFunctionNArguments* args)
{
    const sphere_t& s = shape_of<sphere_t>(args->geometryUserPtr);
    RTCRayN* rays = RTCRayHitN_RayN(args->rayhit, args->N);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const lane_ray ray = read_lane(rays, args->N, i);
        float t[2];
        if (!sphere_roots(ray.ox, ray.oy, ray.oz, ray.dx, ray.dy, ray.dz, s.m_radius, t[0], t[1]))
            continue;
        for (float tk : t) {
            // An accepted near root shortens the far distance, so the far root then fails.
            if (!(ray.tnear <= tk && tk <= RTCRayN_tfar(rays, args->N, i)))
                continue;
            RTCHit hit = sphere_hit(ray, tk, s.m_inv_radius, args->primID, args->geomID);
            if (offer_hit(args, i, tk, hit))
                break;
        }
    }
}

void sphere_t::occluded(const RTCOccludedFunctionNArguments* args)
{
    const sphere_t& s = shape_of<sphere_t>(args->geometryUserPtr);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        const lane_ray ray = read_lane(args->ray, args->N, i);
        float t[2];
        if (!sphere_roots(ray.ox, ray.oy, ray.oz, ray.dx, ray.dy, ray.dz, s.m_radius, t[0], t[1]))
            continue;
        for (float tk : t) {
            if (!(ray.tnear <= tk && tk <= ray.tfar))
                continue;
            RTCHit hit = sphere_hit(ray, tk, s.m_inv_radius, args->primID, args->geomID);
            if (offer_occlusion(args, i, tk, hit))
                break;
        }
    }
}

// dp/du = 2π·(−r·n.y, r·n.x, 0) and dp/dv = π·r·(cos φ·n.z, sin φ·n.z, −sin θ) follow from
// p = r·(sin θ cos φ, sin θ sin φ, cos θ), φ = 2πu, θ = πv. At the poles dp/du vanishes and
// the shading frame falls back to the tangent frame of n.
void sphere_t::fill_surface_record(const RTCRay&, const RTCHit& hit, surface_record_t& record)
{
    const float r = m_radius;
    const float4 n(hit.Ng_x, hit.Ng_y, hit.Ng_z, 0.0f);
    record = surface_record_t{};
    record.u = hit.u;
    record.v = hit.v;
    record.p = r * n;
    const float phi = 2.0f * math::pi * hit.u, theta = math::pi * hit.v;
    record.dpdu = 2.0f * math::pi * float4(-r * hit.Ng_y, r * hit.Ng_x, 0.0f, 0.0f);
    record.dpdv = math::pi * r * float4(std::cos(phi) * hit.Ng_z, std::sin(phi) * hit.Ng_z, -std::sin(theta), 0.0f);
    record.ng = n;
    record.ns = n;
    record.uv = float4(hit.u, 1.0f - hit.v, 0.0f, 0.0f);
    const float len2 = simd::dot3(record.dpdu, record.dpdu);
    if (len2 > 1e-12f * r * r) {
        record.s = record.dpdu * (1.0f / std::sqrt(len2));
        record.t = simd::cross3(n, record.s);
    } else {
        const tangent_pair_t f = tangent_frame(n);
        record.s = f.a;
        record.t = f.b;
    }
    record.prim_id = hit.primID;
}

float sphere_t::area(const math::affine& matrix) const noexcept
{
    // The area scale is constant for rotations and uniform scales; a midpoint rule over a
    // grid uniform in z and φ (equal-area cells) averages it otherwise.
    constexpr int nz = 32, nphi = 64;
    const math::matrix3 L = matrix.linear();
    double sum = 0;
    for (int i = 0; i < nz; ++i) {
        const float z = 1.0f - 2.0f * (float(i) + 0.5f) / float(nz);
        const float rho = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        for (int j = 0; j < nphi; ++j) {
            const float phi = 2.0f * math::pi * (float(j) + 0.5f) / float(nphi);
            sum += area_scale(L, float4(rho * std::cos(phi), rho * std::sin(phi), z, 0.0f));
        }
    }
    return float(4.0 * std::numbers::pi * double(m_radius) * double(m_radius) * sum / double(nz * nphi));
}

// A point made uniform on the object sphere lies, after the matrix, with area density
// 1/(4πr²·J), J = |det L|/|Lᵀ n_w| the area scale at the point: 1/A for rotations and
// uniform scales.
float sphere_t::area_pdf(const math::affine& matrix, const float4& n_w) const noexcept
{
    const math::matrix3 L = matrix.linear();
    const float det = std::abs(simd::dot3(L.x, simd::cross3(L.y, L.z)));
    const float4 lt = math::apply_transposed(L, n_w);
    const float len = std::sqrt(simd::dot3(lt, lt));
    const float object_area = 4.0f * math::pi * m_radius * m_radius;
    if (!(det > 0) || !(len > 0) || !(object_area > 0))
        return 0.0f;
    return len / (object_area * det);
}

void sphere_t::fill_sample(const math::affine& matrix, const math::vec2f& xi, std::uint32_t prim,
                           surface_record_t& record) const noexcept
{
    const float phi = 2.0f * math::pi * xi.x;
    const float z = 1.0f - 2.0f * xi.y;
    const float rho = 2.0f * std::sqrt(std::fmax(0.0f, xi.y * (1.0f - xi.y)));
    const float4 n(rho * std::cos(phi), rho * std::sin(phi), z, 0.0f);
    const float4 n_w = transformed_normal(matrix.linear(), n);
    record = surface_record_t{};
    record.u = xi.x;
    record.v = xi.y;
    record.p = math::apply_point(matrix, m_radius * n + float4(0, 0, 0, 1));
    record.ng = n_w;
    record.ns = n_w;
    record.uv = float4(xi.x, 1.0f - xi.y, 0.0f, 0.0f);
    if (simd::dot3(n_w, n_w) > 0) {
        const tangent_pair_t f = tangent_frame(n_w);
        record.s = f.a;
        record.t = f.b;
    }
    record.prim_id = prim;
}

void sphere_t::add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list)
{
    const float r = m_radius;
    const box_t box = transform_box({float4(-r, -r, -r, 0), float4(r, r, r, 0)}, matrix);
    emitter_primitive_t e;
    e.lower = box.lower;
    e.upper = box.upper;
    e.area = area(matrix);
    e.prim_id = 0;
    list.push_back(e);
}

void sphere_t::sample_area(const area_sample_query_t& q)
{
    *q.is_delta = false;
    fill_sample(*q.matrix, *q.samples, *q.prim_id, *q.surface);
    *q.pdf = area_pdf(*q.matrix, q.surface->ng);
    *q.valid = *q.pdf > 0;
}

void sphere_t::sample_solid_angle(const solid_angle_sample_query_t& q)
{
    *q.is_delta = false;
    fill_sample(*q.matrix, *q.samples, *q.prim_id, *q.surface);
    const float4 D = q.surface->p - *q.reference;
    const float d2 = simd::dot3(D, D);
    const float distance = std::sqrt(d2);
    const float4 direction = distance > 0 ? D * (1.0f / distance) : float4();
    const float cos_theta = std::abs(simd::dot3(q.surface->ng, direction));
    const float pdf = area_pdf(*q.matrix, q.surface->ng);
    q.direction->direction = direction;
    q.direction->pdf = cos_theta > 0 ? pdf * d2 / cos_theta : 0.0f;
    *q.distance = distance;
    *q.valid = distance > 0 && pdf > 0 && cos_theta > 0;
}

void sphere_t::pdf_area(const area_pdf_query_t& q)
{
    *q.pdf = area_pdf(*q.matrix, q.surface->ng);
    *q.valid = *q.pdf > 0;
}

void sphere_t::pdf_solid_angle(const solid_angle_pdf_query_t& q)
{
    const float4 D = q.surface->p - *q.reference;
    const float d2 = simd::dot3(D, D);
    const float cos_theta = std::abs(simd::dot3(q.surface->ng, *q.direction));
    const float pdf = area_pdf(*q.matrix, q.surface->ng);
    *q.pdf = cos_theta > 0 ? pdf * d2 / cos_theta : 0.0f;
    *q.valid = d2 > 0 && pdf > 0 && cos_theta > 0;
}

} // namespace VORTA_NS
