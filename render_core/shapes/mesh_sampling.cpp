// A mesh as a light: its emitting triangles, uniform sampling of one triangle by area and
// by solid angle, and the matching densities. Everything is in world space under the
// instance's matrix; the texture coordinates are not transformed.

#include "shapes/mesh.h"

#include "shapes/tangent_frame.h"

#include "scenix/params.h"

#include <cmath>

namespace VORTA_NS {

using simd::float4;

struct mesh_t::world_triangle_t {
    float4 q0, q1, q2;
    float4 c;     // (q1 − q0) × (q2 − q0)
    float length; // |c|, twice the area

    float4 normal() const noexcept { return length > 0 ? c * simd::rcp(length) : float4(); }
    float area_pdf() const noexcept { return 2.0f * simd::rcp(length); }
    // Q2 + w0·(Q0 − Q2) + w1·(Q1 − Q2)
    float4 point(float w0, float w1) const noexcept { return q2 + w0 * (q0 - q2) + w1 * (q1 - q2); }
};

namespace {

// The corner weights (w0, w1) of a uniform point on a triangle from two samples in [0, 1).
math::vec2f uniform_weights(const math::vec2f& xi) noexcept
{
    const float r = std::sqrt(xi.x);
    return {1.0f - r, r * xi.y};
}

float length_of(const float4& v) noexcept
{
    const float len2 = simd::dot3(v, v);
    return len2 > 0 ? len2 * simd::rsqrt(len2) : 0.0f;
}

} // namespace

bool mesh_t::triangle_of(std::uint32_t prim, const math::affine& m, world_triangle_t& t) const noexcept
{
    if (prim >= triangle_count())
        return false;
    const auto& I = *m_indices;
    const auto& P = *m_positions;
    const std::size_t k = 3 * std::size_t(prim);
    t.q0 = math::apply_point(m, float4::load(P[I[k]].v));
    t.q1 = math::apply_point(m, float4::load(P[I[k + 1]].v));
    t.q2 = math::apply_point(m, float4::load(P[I[k + 2]].v));
    t.c = simd::cross3(t.q1 - t.q0, t.q2 - t.q0);
    t.length = length_of(t.c);
    return true;
}

float4 mesh_t::sampled_uv(std::uint32_t prim, std::size_t set, float w0, float w1) const noexcept
{
    if (!has_set(set))
        return {};
    const auto& I = *m_indices;
    const auto& A = (*m_attribute_sets)[set];
    const std::size_t k = 3 * std::size_t(prim);
    const float4 a0 = float4::load(A[I[k]].v), a1 = float4::load(A[I[k + 1]].v), a2 = float4::load(A[I[k + 2]].v);
    return a2 + w0 * (a0 - a2) + w1 * (a1 - a2);
}

// Emitters are the triangles of a triangle mesh's control mesh, before any subdivision or
// displacement; a quad mesh lists none.
void mesh_t::add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list)
{
    if (m_primitive_type != scenix::params::_triangle_)
        return;
    const std::uint32_t n = std::uint32_t(triangle_count());
    for (std::uint32_t i = 0; i < n; ++i) {
        world_triangle_t t;
        triangle_of(i, matrix, t);
        if (!(t.length > 0))
            continue;
        emitter_primitive_t e;
        e.lower = simd::min(t.q0, simd::min(t.q1, t.q2));
        e.upper = simd::max(t.q0, simd::max(t.q1, t.q2));
        e.normal = t.normal();
        e.area = 0.5f * t.length;
        e.prim_id = i;
        e.p0 = t.q0;
        e.p1 = t.q1;
        e.p2 = t.q2;
        list.push_back(e);
    }
}

namespace {

void fill_sample(surface_record_t& record, const float4& p, const float4& n, const float4& uv, const math::vec2f& xi,
                 std::uint32_t prim) noexcept
{
    record = surface_record_t{};
    record.u = xi.x;
    record.v = xi.y;
    record.p = p;
    record.ng = n;
    record.uv = uv;
    if (simd::dot3(n, n) > 0) {
        const tangent_pair_t f = tangent_frame(n);
        record.s = f.a;
        record.t = f.b;
    }
    record.ns = n;
    record.prim_id = prim;
}

} // namespace

void mesh_t::sample_area(const area_sample_query_t& q)
{
    *q.is_delta = false;
    world_triangle_t t;
    if (!triangle_of(*q.prim_id, *q.matrix, t)) {
        *q.valid = false;
        return;
    }
    const math::vec2f w = uniform_weights(*q.samples);
    fill_sample(*q.surface, t.point(w.x, w.y), t.normal(), sampled_uv(*q.prim_id, 0, w.x, w.y), *q.samples, *q.prim_id);
    *q.pdf = t.area_pdf();
    *q.valid = t.length > 0;
}

void mesh_t::sample_solid_angle(const solid_angle_sample_query_t& q)
{
    *q.is_delta = false;
    world_triangle_t t;
    if (!triangle_of(*q.prim_id, *q.matrix, t)) {
        *q.valid = false;
        return;
    }
    const math::vec2f w = uniform_weights(*q.samples);
    const float4 point = t.point(w.x, w.y);
    const float4 D = point - *q.reference;
    const float d2 = simd::dot3(D, D);
    const float distance = length_of(D);
    const float4 direction = distance > 0 ? D * simd::rcp(distance) : float4();
    const float4 n = t.normal();
    // A reference point behind the triangle sees its back side.
    const std::size_t set = simd::dot3(n, D) >= 0.0f && has_set(1) ? 1 : 0;
    fill_sample(*q.surface, point, n, sampled_uv(*q.prim_id, set, w.x, w.y), *q.samples, *q.prim_id);
    q.direction->direction = direction;
    q.direction->pdf = t.area_pdf() * d2 * simd::rcp(std::abs(simd::dot3(n, direction)));
    *q.distance = distance;
    *q.valid = distance > 0 && t.length > 0;
}

void mesh_t::pdf_area(const area_pdf_query_t& q)
{
    world_triangle_t t;
    if (!triangle_of(q.surface->prim_id, *q.matrix, t)) {
        *q.valid = false;
        return;
    }
    *q.pdf = t.area_pdf();
    *q.valid = t.length > 0;
}

void mesh_t::pdf_solid_angle(const solid_angle_pdf_query_t& q)
{
    world_triangle_t t;
    if (!triangle_of(q.surface->prim_id, *q.matrix, t)) {
        *q.valid = false;
        return;
    }
    const float4 D = q.surface->p - *q.reference;
    const float d2 = simd::dot3(D, D);
    *q.pdf = t.area_pdf() * d2 * simd::rcp(std::abs(simd::dot3(t.normal(), *q.direction)));
    *q.valid = d2 > 0 && t.length > 0;
}

} // namespace VORTA_NS
