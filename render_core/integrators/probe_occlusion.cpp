/*
 * Estimates occlusion at a path hit by tracing a fixed number of short probe rays over the
 * hemisphere on the incoming ray's side and counting those the shadow tracer leaves unblocked.
 * add_probe_occlusion multiplies that fraction by the BSDF's diffuse-reflection albedo and the
 * path throughput and adds the product to the radiance.
 */
#include "integrators/probe_occlusion.h"

#include "base/i_scene.h"
#include "integrators/path_steps.h"
#include "integrators/shadow_ray.h"
#include "math/constants.h"

#include <cmath>

namespace VORTA_NS {

using simd::dot3;
using simd::float4;

namespace {

// Offset of new rays' near distance per unit of the hit's error scale.
constexpr float offset_scale = 1.0f / 65536.0f;

float4 normalized(const float4& v) noexcept { return v * (1.0f / std::sqrt(dot3(v, v))); }

} // namespace

float probe_unoccluded_fraction(const probe_request_t& r)
{
    if (r.count <= 0 || !r.scene || !r.hit || !r.ray)
        return 0.0f;
    const float4 d(r.ray->dir_x, r.ray->dir_y, r.ray->dir_z, 0.0f);
    // The normal is flipped onto the side the ray came from, so the probes leave the surface on
    // that side.
    const float4 n = dot3(d, r.hit->ns) < 0 ? r.hit->ns : -r.hit->ns;
    const float4 a = simd::cross3(float4(1, 0, 0, 0), n);
    const float4 b = simd::cross3(float4(0, 1, 0, 0), n);
    // The larger cross product avoids an axis nearly parallel to n: n = (1, 0, 0) makes a zero, so
    // b gives the tangent.
    const float4 t1 = normalized(dot3(a, a) > dot3(b, b) ? a : b);
    const float4 t2 = normalized(simd::cross3(n, t1));

    int unblocked = 0;
    for (int i = 0; i < r.count; ++i) {
        const float azimuth = math::two_pi * r.probe_2d[i].x;
        const float h = r.probe_2d[i].y;
        // h is the squared cosine to n; h = 0.25 gives a normal component of 0.5 and a tangential
        // one of about 0.87.
        const float4 dir = (t1 * std::cos(azimuth) + t2 * std::sin(azimuth)) * std::sqrt(1.0f - h) + n * std::sqrt(h);
        RTCRay probe = make_ray(r.position, dir, r.hit->error_scale * offset_scale, r.length, r.ray->time);
        shadow_context_t context;
        context.lit = false;
        context.sample = r.sample;
        context.throughput = r.throughput;
        context.scatter_count = r.scatter_count;
        trace_shadow_ray(*r.scene, context, probe);
        // A probe counts as unblocked when its tfar stays non-negative after tracing.
        if (probe.tfar >= 0)
            ++unblocked;
    }
    // Three unblocked probes out of four give 0.75.
    return float(unblocked) / float(r.count);
}

void add_probe_occlusion(const probe_request_t& r, float4& radiance)
{
    if (!r.bsdf || r.count <= 0 || r.bsdf->count_lobes(lobe_mask::diffuse) == 0)
        return;
    const float fraction = probe_unoccluded_fraction(r);
    const float4 wo(-r.ray->dir_x, -r.ray->dir_y, -r.ray->dir_z, 0.0f);
    const int mask = lobe_mask::diffuse_reflection;
    rgb_spec albedo(1.0f, 1.0f, 1.0f, 1.0f);
    bool valid = false;
    i_sampler_t* const sampler = r.sample ? r.sample->sampler : nullptr;
    r.bsdf->albedo({&wo, &mask, &albedo, &valid, &sampler});
    radiance += albedo.v * r.throughput * fraction;
}

} // namespace VORTA_NS
