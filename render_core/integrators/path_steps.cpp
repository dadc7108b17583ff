/*
 * Holds the steps that path kernels share at each vertex: a background lookup for a camera ray
 * that escapes, the medium behind a hit's material, carrying ray differentials across a sampled
 * lobe, switching the medium stack on a transmission, and building the next ray. None of these
 * functions keeps state of its own. carry_differentials and cross_medium both read the top of
 * C.media, so carry_differentials has to run first while that stack still names the medium the
 * path is in.
 */
#include "integrators/path_steps.h"

#include "base/i_instance.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_texture.h"
#include "base/path_media.h"
#include "integrators/ray_differentials.h"
#include "integrators/tile_rays.h"
#include "textures/texture_queries.h"

#include <limits>

namespace VORTA_NS {

using simd::float4;
using namespace path_constants;

float4 background_radiance(i_2d_spectrum_t& background, float u, float v, const surface_record_t& hit,
                           path_context_t& C)
{
    // The texture lookup counts v from the opposite edge, so the film's v is mirrored: a film v of
    // 0.25 is read at 0.75.
    const float uv[2] = {u, 1.0f - v};
    alignas(16) float footprint[4];
    // The hit's screen-space uv derivatives become the lookup footprint, and the 16-byte alignment
    // lets store write all four lanes.
    hit.duv_dxy.store(footprint);
    // Starts at zero, so a lookup that writes nothing returns black.
    alignas(16) float value[4] = {0, 0, 0, 0};
    background.lookup_spectrum({uv, footprint, value, nullptr, &C});
    return float4::load(value);
}

i_medium_t* material_medium(const surface_record_t& hit)
{
    // Null when the hit has no material; otherwise whatever the material's medium handle holds,
    // which may itself be null.
    return hit.material ? hit.material->get_medium().get() : nullptr;
}

bool carry_differentials(std::uint32_t flags, const float4& wo, const float4& wi, const surface_record_t& hit,
                         const bsdf_frame_t& frame, path_context_t& C, ray_differential_t& differentials)
{
    // The whole flag word is matched exactly, so a lobe word with any further bit set falls to the
    // default and the differentials are given up.
    switch (flags) {
    case specular_reflection:
        reflect_differentials(wo, wi, hit, frame, differentials);
        return true;
    case specular_transmission: {
        // eta stays 1, which leaves the differentials unbent, when there is no medium stack or
        // when either side has no medium.
        float eta = 1.0f;
        if (C.media) {
            i_medium_t* before = current_medium(C.media->top()).medium;
            i_medium_t* after = medium_after_crossing(C.media->top(), material_medium(hit));
            if (before && after)
                eta = before->ior(C) / after->ior(C);
        }
        refract_differentials(wo, wi, hit, frame, eta, differentials);
        return true;
    }
    case straight_transmission:
        (hit.p + hit.dpdx).store(differentials.origin_x);
        (hit.p + hit.dpdy).store(differentials.origin_y);
        return true;
    default:
        // On false the kernel clears its valid flag and builds later footprints from the
        // accumulated spread instead.
        return false;
    }
}

void cross_medium(std::uint32_t flags, const surface_record_t& hit, path_context_t& C)
{
    // Only a transmission lobe through an instance, with a medium stack present, can change the
    // medium the path is in.
    if (!(flags & flag_transmission) || !hit.instance || !C.media)
        return;
    i_medium_t* medium = material_medium(hit);
    // A medium with precedence 1 or below never changes the stack.
    if (medium && medium->get_precedence() > 1)
        toggle_medium(C.media->top(), hit.instance, medium);
}

RTCRay make_ray(const float4& origin, const float4& direction, float tnear, float tfar, float time)
{
    RTCRay r{};
    r.org_x = origin.x(), r.org_y = origin.y(), r.org_z = origin.z();
    r.dir_x = direction.x(), r.dir_y = direction.y(), r.dir_z = direction.z();
    r.tnear = tnear;
    r.tfar = tfar;
    r.time = time;
    // Every mask bit is set, so no geometry is skipped.
    r.mask = ~0u;
    return r;
}

void continue_ray(RTCRayHit& r, const surface_record_t& hit, const float4& wi)
{
    // tnear moves the start past the surface by error_scale/65536 (an error_scale of 2 gives
    // 2^-15), and the time is carried over from the previous ray.
    r.ray = make_ray(hit.p, wi, hit.error_scale * offset_scale, std::numeric_limits<float>::infinity(), r.ray.time);
    reset_hit(r);
}

} // namespace VORTA_NS
