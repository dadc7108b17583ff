#pragma once

// The steps every path kernel takes between two vertices: reading the current ray, the
// background behind a camera ray that leaves the scene, carrying the ray differentials and
// the medium stack across a sampled direction, and the next ray from the hit.

#include "vorta_ns.h"

#include "base/path_context.h"
#include "base/surface_record.h"
#include "bsdf/bsdf.h"
#include "camera/ray_batch.h"
#include "rtc/embree.h"
#include "simd/float4.h"

#include <algorithm>
#include <cstdint>

namespace VORTA_NS {

struct i_2d_spectrum_t;
struct i_medium_t;

namespace path_constants {
// Lobe flags of a sampled direction, as the path state keeps them.
inline constexpr std::uint32_t flag_transmission = lobe::transmission;
inline constexpr std::uint32_t flag_diffuse = lobe::diffuse;
inline constexpr std::uint32_t flag_glossy = lobe::glossy;
inline constexpr std::uint32_t flag_specular = lobe::specular;
inline constexpr std::uint32_t flag_straight = lobe::straight;
inline constexpr std::uint32_t specular_reflection = lobe::specular | lobe::reflection;
inline constexpr std::uint32_t specular_transmission = lobe::specular | lobe::transmission;
inline constexpr std::uint32_t straight_transmission = lobe_mask::straight_transmission;

inline constexpr float offset_scale = 1.0f / 65536.0f; // ray offsets are error_scale · 2^−16
} // namespace path_constants

inline float max3(const simd::float4& c) noexcept { return std::max({c.x(), c.y(), c.z()}); }
inline simd::float4 ray_origin(const RTCRay& r) noexcept { return simd::float4(r.org_x, r.org_y, r.org_z, 1.0f); }
inline simd::float4 ray_direction(const RTCRay& r) noexcept { return simd::float4(r.dir_x, r.dir_y, r.dir_z, 0.0f); }
// The ray left the scene: its hit names no instance.
inline bool escaped(const surface_record_t& hit) noexcept { return hit.inst_id == 0; }

// The hit's geometric normal turned to the side a ray of direction `d` arrived from. Points
// are moved off a surface along it: the shading normal may lean below the surface (at the
// terminator of smooth normals), and a point moved along it would lie beneath the surface,
// whose own triangle then blocks every ray that leaves on the side the path came from.
inline simd::float4 arrival_side(const surface_record_t& hit, const simd::float4& d) noexcept
{
    return simd::dot3(d, hit.ng) >= 0 ? -hit.ng : hit.ng;
}

// The background seen directly at film position (u, v) with the footprint of `hit` (the
// record of the escaped camera ray).
simd::float4 background_radiance(i_2d_spectrum_t& background, float u, float v, const surface_record_t& hit,
                                 path_context_t& C);

// The medium behind the hit's material, if any.
i_medium_t* material_medium(const surface_record_t& hit);

// Carries the differentials across the direction wi sampled at `hit` with lobe `flags`:
// mirrored for a specular reflection, refracted (with the index of the current medium over
// the one behind the surface) for a specular transmission, moved to the hit for a straight
// transmission. False for every other lobe, which the differentials cannot follow.
bool carry_differentials(std::uint32_t flags, const simd::float4& wo, const simd::float4& wi,
                         const surface_record_t& hit, const bsdf_frame_t& frame, path_context_t& C,
                         ray_differential_t& differentials);

// A transmission through an instance's surface whose medium has a precedence above 1 enters
// or leaves that medium on the top stack.
void cross_medium(std::uint32_t flags, const surface_record_t& hit, path_context_t& C);

// A ray from `origin` along `direction` over [tnear, tfar] at `time` (in [0, 1]), meant to
// hit every geometry, id and flags 0. The kernels make each ray of their own here (camera
// rays come from the sensors): Embree reads every field, the time wherever a scene has
// motion blur.
RTCRay make_ray(const simd::float4& origin, const simd::float4& direction, float tnear, float tfar, float time);

// Turns `r` into the next ray of its path: from the hit along wi, offset by the hit's error
// scale, unbounded, at the path's time, its hit reset.
void continue_ray(RTCRayHit& r, const surface_record_t& hit, const simd::float4& wi);

} // namespace VORTA_NS
