/*
 * Maps a ray that left the scene onto the environment sphere. escape turns the ray direction into
 * local spherical angles using the transform at the ray's time. fill_environment_frame builds a
 * local surface record for those angles, and environment_frame_to_world carries it back to world
 * space and re-orthogonalizes the shading frame. Other interfaces fall through to the light base.
 */
#include "base/environment.h"

#include "ids.h"
#include "math/constants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VORTA_NS {

using simd::float4;

bool environment_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_environment)
        return plexo::answer(out, static_cast<i_environment_t*>(this));
    return light_t::query_interface(iid, out);
}

// theta is the polar angle from +z and phi the azimuth; u = phi/2π and v = 1 − theta/π, so theta =
// π/2, phi = π gives u = v = 0.5. dpdu and dpdv are the derivatives of the direction d with
// respect to u and v.
void fill_environment_frame(float theta, float phi, surface_record_t& record) noexcept
{
    const float st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const float u = phi / (2 * math::pi), v = 1 - theta / math::pi;
    const float4 d(st * cp, st * sp, ct, 0.0f);

    // Resets every other field so nothing from an earlier record survives.
    record = surface_record_t{};
    record.u = u;
    record.v = v;
    record.uv = float4(u, v, 0.0f, 0.0f);
    record.p = d;
    record.dpdu = float4(-2 * math::pi * st * sp, 2 * math::pi * st * cp, 0.0f, 0.0f);
    record.dpdv = float4(-math::pi * ct * cp, -math::pi * ct * sp, math::pi * st, 0.0f);
    // The normals point inward, toward the scene, opposite to the escape direction.
    record.ng = -d;
    record.ns = -d;
    record.s = simd::normalize3(simd::cross3(record.dpdv, record.ns));
    record.t = simd::cross3(record.ns, record.s);
}

void environment_frame_to_world(const math::affine& m, const math::matrix3& n, surface_record_t& record) noexcept
{
    using simd::dot3;
    using simd::normalize3;
    record.p = math::apply_point(m, record.p);
    record.dpdu = math::apply_vector(m, record.dpdu);
    record.dpdv = math::apply_vector(m, record.dpdv);
    record.ng = normalize3(math::apply(n, record.ng));
    const float4 ns = normalize3(math::apply(n, record.ns));
    const float4 s0 = normalize3(math::apply_vector(m, record.s));
    // Gram–Schmidt: a non-uniform scale can skew the transformed tangents, so s is projected off
    // the new normal, and t off both the normal and s, before normalizing.
    const float4 s = normalize3(s0 - ns * dot3(s0, ns));
    const float4 t0 = normalize3(math::apply_vector(m, record.t));
    record.t = normalize3(t0 - ns * dot3(t0, ns) - s * dot3(t0, s));
    record.s = s;
    record.ns = ns;
}

bool environment_t::escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record)
{
    math::matrix3 n;
    const math::affine m = m_transform->interpolate_with_normal(ray.time, n);

    // World to local through the rows of the rotation.
    const float4 d = math::apply_transposed(m.linear(), float4(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f));
    // Clamping keeps acos defined when rounding pushes z slightly outside [−1, 1].
    const float theta = std::acos(std::clamp(d.z(), -1.0f, 1.0f));
    float phi = std::atan2(d.y(), d.x());
    // atan2 can be negative; adding 2π keeps phi in [0, 2π], so u stays in [0, 1].
    if (phi < 0)
        phi += 2 * math::pi;

    fill_environment_frame(theta, phi, record);
    environment_frame_to_world(m, n, record);
    record.instance = static_cast<i_instance_t*>(this);
    return false;
}

} // namespace VORTA_NS
