#pragma once

// Importance estimates of the light BVH, four lanes at a time: how much a cluster of
// emitters (a box, an orientation cone and a power) or a single emitting triangle can
// contribute at a shading point. Light selection and its probability evaluate exactly these
// functions, so the probability of a sample can be recomputed bit for bit.
//
// Every estimate is non-negative and finite; degenerate configurations (a shading point at
// a cluster's centre or on a triangle's corner, an empty lane) give 0 rather than NaN.

#include "vorta_ns.h"

#include "lights/trig4.h"
#include "simd/float4.h"

#include <cstdint>
#include <limits>

namespace VORTA_NS {

// Vertex flag: a scattering event inside a medium; the surface-normal term is dropped.
constexpr std::int32_t light_flag_medium = 2;

// The shading point and its normal broadcast to four lanes.
struct shading_point_t {
    simd::float4 p[3];
    simd::float4 n[3];
    bool ignore_normal = false;

    shading_point_t(const simd::float4& position, const simd::float4& normal, std::int32_t flags) noexcept
        : p{simd::broadcast<0>(position), simd::broadcast<1>(position), simd::broadcast<2>(position)},
          n{simd::broadcast<0>(normal), simd::broadcast<1>(normal), simd::broadcast<2>(normal)},
          ignore_normal((flags & light_flag_medium) != 0)
    {
    }
};

namespace light_detail {

inline simd::float4 dot3(const simd::float4 a[3], const simd::float4 b[3]) noexcept
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline simd::float4 clamp_unit(const simd::float4& x) noexcept
{
    return simd::clamp(x, simd::float4(-1.0f), simd::float4(1.0f));
}

// max(0, x), keeping a NaN x as NaN so that the final mask rejects the lane.
inline simd::float4 positive_part(const simd::float4& x) noexcept { return simd::max(simd::float4(0.0f), x); }

// The estimate where it is positive and finite and `keep` holds, else 0.
inline simd::float4 finish(const simd::float4& importance, const simd::float4& keep) noexcept
{
    const simd::float4 inf(std::numeric_limits<float>::infinity());
    const simd::float4 ok = keep & (importance > simd::float4(0.0f)) & (importance < inf);
    return simd::select(ok, importance, simd::float4(0.0f));
}

// 1/x (refined estimate), 0 where x is 0.
inline simd::float4 rcp_or_zero(const simd::float4& x) noexcept
{
    return simd::select(x > simd::float4(0.0f), simd::rcp(x), simd::float4(0.0f));
}

} // namespace light_detail

// Importance of four clusters (lane i: box [lo, hi], cone `axis`/θo, spread θe, power):
//   θu  = asin of the bounding sphere's radius over the distance d to the box centre,
//   θ'  = max(0, θ - θo - θu)  with θ the angle between the cone axis and the direction
//         from the cluster to the point,
//   θi' = max(0, θi - θu)      with θi the angle between the normal and the direction to
//         the cluster (0 inside a medium),
//   I   = power·|cos θi'|·cos θ' / d'²  when θ' < θe, else 0; d' = max(d, half the box's
//         largest extent).
inline simd::float4 cluster_importance(const simd::float4 lo[3], const simd::float4 hi[3], const simd::float4 axis[3],
                                       const simd::float4& theta_o, const simd::float4& theta_e,
                                       const simd::float4& power, const shading_point_t& sp) noexcept
{
    using simd::float4;
    using namespace light_detail;
    const float4 half(0.5f);
    float4 e[3], dir[3];
    for (int k = 0; k < 3; ++k) {
        e[k] = hi[k] - lo[k];
        dir[k] = half * (lo[k] + hi[k]) - sp.p[k];
    }
    const float4 d2 = dot3(dir, dir);
    const float4 d = simd::sqrt(d2);
    const float4 inv_d = rcp_or_zero(d);
    for (float4& w : dir)
        w = w * inv_d;

    const float4 sin2_u = simd::min(float4(0.25f) * dot3(e, e) * simd::rcp(d2), float4(1.0f));
    const float4 theta_u = math::asin(simd::sqrt(sin2_u));
    const float4 d_falloff = simd::max(d, half * simd::max(simd::max(e[0], e[1]), e[2]));

    const float4 cos_theta = clamp_unit(-dot3(dir, axis));
    const float4 theta_p = positive_part(math::acos(cos_theta) - theta_o - theta_u);

    float4 theta_i = math::acos(clamp_unit(dot3(dir, sp.n)));
    if (sp.ignore_normal)
        theta_i = float4(0.0f);
    const float4 theta_ip = positive_part(theta_i - theta_u);

    const float4 importance = power * simd::abs(math::cos(theta_ip)) * math::cos(theta_p) *
                              simd::rcp(d_falloff * d_falloff);
    return finish(importance, theta_p < theta_e);
}

// Importance of four triangles (lane i: corners c0, c1, c2, front axis, spread θe, power):
// as for a cluster with θo = 0, where θu is the half-angle of the cone from the point
// around the direction to the centroid that holds the three corners, and the falloff uses
// the distance to the centroid.
inline simd::float4 triangle_importance(const simd::float4 c0[3], const simd::float4 c1[3], const simd::float4 c2[3],
                                        const simd::float4 axis[3], const simd::float4& theta_e,
                                        const simd::float4& power, const shading_point_t& sp) noexcept
{
    using simd::float4;
    using namespace light_detail;
    float4 wc[3], w0[3], w1[3], w2[3];
    for (int k = 0; k < 3; ++k) {
        wc[k] = float4(0.33333334f) * ((c0[k] + c1[k]) + c2[k]) - sp.p[k];
        w0[k] = c0[k] - sp.p[k];
        w1[k] = c1[k] - sp.p[k];
        w2[k] = c2[k] - sp.p[k];
    }
    const float4 dist2 = dot3(wc, wc);
    const float4 inv_dist = rcp_or_zero(simd::sqrt(dist2));
    const float4 r0 = simd::rsqrt(dot3(w0, w0)), r1 = simd::rsqrt(dot3(w1, w1)), r2 = simd::rsqrt(dot3(w2, w2));
    for (int k = 0; k < 3; ++k) {
        wc[k] = wc[k] * inv_dist;
        w0[k] = w0[k] * r0;
        w1[k] = w1[k] * r1;
        w2[k] = w2[k] * r2;
    }

    const float4 cos_u = clamp_unit(simd::min(simd::min(dot3(w0, wc), dot3(w1, wc)), dot3(w2, wc)));
    const float4 theta_u = math::acos(cos_u);

    const float4 theta_p = positive_part(math::acos(clamp_unit(-dot3(wc, axis))) - theta_u);

    float4 theta_i = math::acos(clamp_unit(dot3(sp.n, wc)));
    if (sp.ignore_normal)
        theta_i = float4(0.0f);
    const float4 theta_ip = positive_part(theta_i - theta_u);

    const float4 importance = power * simd::abs(math::cos(theta_ip)) * math::cos(theta_p) * simd::rcp(dist2);
    return finish(importance, theta_p < theta_e);
}

// (l0 + l2) + (l1 + l3): the one order in which four lane importances are summed.
inline float lane_sum(const simd::float4& l) noexcept
{
    alignas(16) float a[4];
    l.store(a);
    return (a[0] + a[2]) + (a[1] + a[3]);
}

} // namespace VORTA_NS
