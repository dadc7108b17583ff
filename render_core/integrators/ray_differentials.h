#pragma once

// Ray footprints at a hit (the position and texture-coordinate derivatives that texture
// filtering reads) and the transport of ray differentials through specular reflection and
// refraction.
//
// A differential record holds the x-offset and y-offset rays of a ray (one pixel further
// along film u and film v). At a hit the footprint is where those rays meet the tangent
// plane; when differentials are no longer tracked, a footprint of radius sqrt(d / spread)
// stands in for them, spread being 1/(spread angle²) times the densities of the sampled
// directions so far.

#include "vorta_ns.h"

#include "base/surface_record.h"
#include "bsdf/bsdf.h"
#include "camera/ray_batch.h"
#include "rtc/embree.h"

namespace VORTA_NS {

// dpdx, dpdy from the offset rays' intersections with the plane through p with normal ng
// (for an environment hit, instance 0: the offset directions minus p), then duv_dxy.
// False, leaving the record unchanged, when an offset ray is parallel to the plane or the
// parameterisation is degenerate (|det| < 1e-10; dpdx and dpdy are then already set).
bool footprint_from_differentials(const RTCRayHit& ray, const ray_differential_t& differentials, surface_record_t& hit);

// dpdx, dpdy of length sqrt(d / spread) (d the hit distance, 1 for the environment) along
// a tangent frame of ng, then duv_dxy as above.
bool footprint_from_spread(const RTCRayHit& ray, float spread, surface_record_t& hit);

// Solves dpdx = du/dx·dpdu + dv/dx·dpdv (and likewise for y) on the two axes that remain
// after dropping the dominant axis of ng; false for a degenerate system.
bool texture_derivatives(surface_record_t& hit);

// The spread of a camera ray: 1/θ² with θ = acos(min(d·d_x, d·d_y)), the angle to its
// nearer differential direction.
float camera_ray_spread(const RTCRay& ray, const ray_differential_t& differentials);

// The offset rays after a specular reflection from wo into wi with shading frame `frame`
// (its normal and normal derivatives): origins p + dpdx and p + dpdy, directions
// wi − dwo/dx + 2 ((wo·n) dn/dx + d(wo·n)/dx · n), the derivative of the mirror
// direction −wo + 2 (wo·n) n.
void reflect_differentials(const simd::float4& wo, const simd::float4& wi, const surface_record_t& hit,
                           const bsdf_frame_t& frame, ray_differential_t& differentials);

// The offset rays after a refraction with relative index eta (index of the medium before
// over the one after): directions wi − eta·dwo/dx + μ dn/dx + dμ/dx · n with
// μ = eta (wo·n) − |wi·n|, the normal turned to the side of wo.
void refract_differentials(const simd::float4& wo, const simd::float4& wi, const surface_record_t& hit,
                           const bsdf_frame_t& frame, float eta, ray_differential_t& differentials);

} // namespace VORTA_NS
