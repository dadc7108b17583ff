/*
 * Builds the one-primitive Embree user geometry shared by the sphere and the plane, plus the
 * matrix helpers they use for bounds, areas and normals. build drops any previous geometry, then
 * make_geometry creates the new one and checks the device error after every Embree call, so a
 * failure throws before the next step runs. The shape's intersect and occluded callbacks find the
 * roots and hand each candidate to offer_hit or offer_occlusion, which run the filters on a
 * one-lane copy of the ray before anything is written back.
 */
#include "shapes/sphere_plane_base.h"

#include "ids.h"
#include "params/param_access.h"
#include "shapes/geometry_build.h"
#include "shapes/i_rtc_filter.h"
#include "shapes/rtc_error.h"

#include "scenix/node.h"
#include "scenix/params.h"

#include <cmath>
#include <limits>

namespace VORTA_NS {

using simd::float4;

float refined_reciprocal(float x) noexcept
{
    // One Newton step r·(2 − x·r) squares the relative error: for x = 4 and r = 0.2499 the error
    // 4e-4 becomes 1.6e-7, giving 0.24999996.
    const float r = 1.0f / x;
    return r * (2.0f - x * r);
}

box_t transform_box(const box_t& box, const math::affine& m) noexcept
{
    // The box starts empty (lower +∞, upper −∞), so the first corner sets both bounds.
    box_t out{float4(std::numeric_limits<float>::infinity()), float4(-std::numeric_limits<float>::infinity())};
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of corner pick x, y and z from upper or lower, covering all eight
        // corners; w = 1 makes the translation apply.
        const float4 p((corner & 1 ? box.upper : box.lower).x(), (corner & 2 ? box.upper : box.lower).y(),
                       (corner & 4 ? box.upper : box.lower).z(), 1.0f);
        const float4 q = math::apply_point(m, p);
        out.lower = simd::min(out.lower, q);
        out.upper = simd::max(out.upper, q);
    }
    return out;
}

namespace {

float determinant(const math::matrix3& L) noexcept { return simd::dot3(L.x, simd::cross3(L.y, L.z)); }

float length3(const float4& v) noexcept { return std::sqrt(simd::dot3(v, v)); }

} // namespace

// For unit n, L⁻ᵀn = (Ly × Lz, Lz × Lx, Lx × Ly)·n / det L, so |det L|·|L⁻ᵀ n| is the
// length of the cofactor matrix applied to n.
float area_scale(const math::matrix3& L, const float4& n) noexcept
{
    const math::matrix3 cofactor{simd::cross3(L.y, L.z), simd::cross3(L.z, L.x), simd::cross3(L.x, L.y)};
    return length3(math::apply(cofactor, n));
}

float4 transformed_normal(const math::matrix3& L, const float4& n) noexcept
{
    const math::matrix3 cofactor{simd::cross3(L.y, L.z), simd::cross3(L.z, L.x), simd::cross3(L.x, L.y)};
    float4 m = math::apply(cofactor, n);
    // The cofactor matrix equals det L·L⁻ᵀ, so for a mirroring L (negative determinant) the
    // product points the wrong way; negating restores the direction of L⁻ᵀ n.
    if (determinant(L) < 0)
        m = -m;
    const float len = length3(m);
    // A degenerate L gives the zero vector instead of a division by zero.
    return len > 0 ? m * (1.0f / len) : float4();
}

sphere_plane_base_t::sphere_plane_base_t(const plexo::iptr<plexo::i_unknown_t>& node,
                                         const plexo::iptr<plexo::i_unknown_t>& filter_source,
                                         const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
    : m_node(node), m_filter_source(filter_source), m_displacement(displacement), m_tessellation(tessellation)
{
}

sphere_plane_base_t::~sphere_plane_base_t()
{
    // The Embree geometry is released first, then the references are dropped in the reverse of
    // their declaration order.
    release_geometry();
    m_displacement.reset();
    m_filter_source.reset();
    m_node.reset();
}

void sphere_plane_base_t::release_geometry() { release_rtc_geometry(m_geometry); }

void sphere_plane_base_t::commit() { commit_rtc_geometry(m_geometry); }

void sphere_plane_base_t::build(i_device_t& device)
{
    // A rebuild drops the previous geometry before making a new one; the type is recorded even if
    // the build then fails.
    release_geometry();
    m_rtc_type = RTC_GEOMETRY_TYPE_USER;
    build_rtc_geometry(device, m_geometry, [&] { make_geometry(device.get_rtc_device()); });
}

void sphere_plane_base_t::make_geometry(RTCDevice device)
{
    m_geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    check_rtc_error(device);
    // The callbacks cast this user data back through shape_of, so it must be the i_shape_t base
    // pointer rather than this as another base.
    rtcSetGeometryUserData(m_geometry, static_cast<i_shape_t*>(this));
    check_rtc_error(device);
    // This lets offer_hit and offer_occlusion invoke the geometry's filters from inside the
    // callbacks.
    rtcSetGeometryEnableFilterFunctionFromArguments(m_geometry, true);
    check_rtc_error(device);
    // Without a _geometry_mask_ parameter the mask stays −1, which gives all 32 bits set.
    int mask = -1;
    try_get_param(scenix::node_params(m_node), scenix::params::_geometry_mask_, mask);
    rtcSetGeometryMask(m_geometry, std::uint32_t(mask));
    check_rtc_error(device);
    // With a single primitive the callbacks only ever see primitive 0.
    rtcSetGeometryUserPrimitiveCount(m_geometry, 1);
    check_rtc_error(device);
    rtcSetGeometryBoundsFunction(m_geometry, bounds_function(), nullptr);
    check_rtc_error(device);
    rtcSetGeometryIntersectFunction(m_geometry, intersect_function());
    check_rtc_error(device);
    rtcSetGeometryOccludedFunction(m_geometry, occluded_function());
    check_rtc_error(device);
    rtcCommitGeometry(m_geometry);
    check_rtc_error(device);
}

bool sphere_plane_base_t::offer_hit(const RTCIntersectFunctionNArguments* args, unsigned i, float t, RTCHit& hit)
{
    const unsigned N = args->N;
    RTCRayN* rays = RTCRayHitN_RayN(args->rayhit, N);
    // The hit records the instance the ray is currently in, read from the context.
    hit.instID[0] = args->context->instID[0];
    // The filters see a one-lane copy whose far distance is the candidate's t; the real lane is
    // left unchanged unless the candidate is accepted.
    RTCRay ray = rtcGetRayFromRayN(rays, N, i);
    ray.tfar = t;
    // −1 marks the single lane active; a filter rejects the candidate by clearing it.
    int valid = -1;
    RTCFilterFunctionNArguments f{&valid,
                                  args->geometryUserPtr,
                                  args->context,
                                  reinterpret_cast<RTCRayN*>(&ray),
                                  reinterpret_cast<RTCHitN*>(&hit),
                                  1};
    rtcInvokeIntersectFilterFromGeometry(args, &f);
    if (valid != -1)
        return false;
    // Shortening the lane's far distance to t makes any farther candidate fail the callbacks'
    // range check.
    RTCRayN_tfar(rays, N, i) = t;
    rtcCopyHitToHitN(RTCRayHitN_HitN(args->rayhit, N), &hit, N, i);
    return true;
}

bool sphere_plane_base_t::offer_occlusion(const RTCOccludedFunctionNArguments* args, unsigned i, float t, RTCHit& hit)
{
    const unsigned N = args->N;
    hit.instID[0] = args->context->instID[0];
    RTCRay ray = rtcGetRayFromRayN(args->ray, N, i);
    ray.tfar = t;
    int valid = -1;
    RTCFilterFunctionNArguments f{&valid,
                                  args->geometryUserPtr,
                                  args->context,
                                  reinterpret_cast<RTCRayN*>(&ray),
                                  reinterpret_cast<RTCHitN*>(&hit),
                                  1};
    rtcInvokeOccludedFilterFromGeometry(args, &f);
    if (valid != -1)
        return false;
    // A far distance of −∞ is how Embree marks a lane as occluded.
    RTCRayN_tfar(args->ray, N, i) = -std::numeric_limits<float>::infinity();
    return true;
}

} // namespace VORTA_NS
