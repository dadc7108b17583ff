/*
 * Shades one camera sample of a quick preview. shade_sample follows a short path from the slot's
 * traced hit, adding the background, emission and the mode's surface term, then draws a BSDF
 * direction until the cap, an escape or the mode ends it. Albedo and normal read surfaces, dl adds
 * direct light or ambient occlusion, and depth sums ray distances. Shadow rays run an occlusion
 * query whose per-hit filter, blocks, multiplies in the transmittance of straight-transmitting
 * surfaces. It also gathers their pdf so the light's multiple-importance weight matches
 * add_emission's. quick_path_state_t carries the path; quick_pass_t holds the pass constants.
 */
#include "integrators/quick_shading.h"

#include "base/i_instance.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_scene.h"
#include "base/i_texture.h"
#include "base/path_media.h"
#include "bsdf/bsdf_calls.h"
#include "integrators/path_steps.h"
#include "integrators/ray_differentials.h"
#include "integrators/shadow_ray.h"
#include "math/constants.h"
#include "textures/texture_queries.h"

#include "render_api/params.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace VORTA_NS {

using simd::float4;
using namespace path_constants;

namespace {

// Lobe masks of the quick modes (path_steps.h has the shared ones).

constexpr float transmittance_floor = 1e-6f;
// This is the lowest Russian-roulette survival probability, so the 1/q rescaling stays finite.
constexpr float survival_floor = 1e-5f;
// Depth is the summed distance times 0.001, so 2500 units come out as 2.5.
constexpr float depth_scale = 0.001f;

// A null BSDF counts as having no lobes, so callers can pass P.bsdf unchecked.
bool has_lobes(const i_bsdf* bsdf, int mask) { return bsdf && bsdf->count_lobes(mask) > 0; }

// 1/x from the hardware estimate refined by one Newton–Raphson step.
float reciprocal(float x) noexcept { return simd::rcp(float4(x)).x(); }

// The diffuse albedo of the lobes in `mask` seen from wo; false when the BSDF has none.
bool albedo_of(const i_bsdf& bsdf, const float4& wo, int mask, path_context_t& C, float4& out)
{
    const auto albedo = bsdf_albedo(bsdf, wo, mask, C.sampler);
    if (albedo)
        out = albedo->v;
    return albedo.has_value();
}

// This asks the scene for emission at the current hit, seen from the last scattering point. In dl,
// a hit reached by a non-specular bounce is weighted against light sampling by p²/(p²+l²), the
// counterpart of add_quick_direct_light's weight. For example, last_pdf 1 and light pdf 3 give
// 0.1. Camera rays and specular bounces keep weight 1.
void add_emission(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C)
{
    scene_emission_pdf_t q;
    q.position = P.last_position;
    q.normal = P.last_normal;
    q.has_normal = true;
    q.flags = P.last_kind;
    q.hit = P.hit;
    q.direction = ray_direction(P.ray->ray);
    q.pool = C.pool;
    pass.scene->emission_pdf(q);
    if (!q.valid)
        return;
    float w = 1.0f;
    if (pass.mode == quick_mode_t::dl && !(P.flags & flag_specular) && !P.first) {
        const float p2 = P.last_pdf * P.last_pdf, l2 = q.pdf * q.pdf;
        w = p2 / (p2 + l2);
    }
    S.radiance += P.throughput * q.radiance * w;
}

// The mode's contribution at a surface; false when the path ends here.
bool shade_surface(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C)
{
    switch (pass.mode) {
    // Only rough lobes count. The throughput lets a chain of delta bounces tint the albedo found
    // behind it.
    case quick_mode_t::albedo: {
        float4 albedo;
        if (has_lobes(P.bsdf, lobe_mask::rough) && albedo_of(*P.bsdf, P.wo, lobe_mask::rough, C, albedo))
            S.radiance += P.throughput * albedo;
        return true;
    }
    case quick_mode_t::normal: {
        // The BSDF's normal in the hit's tangent frame, mapped from [−1, 1] to [0, 1].
        const float4 n = P.bsdf ? *P.bsdf->shading_normal() : P.hit->ns;
        const surface_record_t& h = *P.hit;
        const float4 local(simd::dot3(n, h.s), simd::dot3(n, h.t), simd::dot3(n, h.ns), 0.0f);
        S.radiance += local * 0.5f + float4(0.5f, 0.5f, 0.5f, 0.0f);
        // The path ends at its first surface, so only the camera hit's normal shows.
        return false;
    }
    // With lights, dl samples one of them; without, it shows ambient occlusion. Either way the
    // path continues.
    case quick_mode_t::dl:
        if (pass.has_lights)
            add_quick_direct_light(pass, S, P, C);
        else
            add_ambient_occlusion(pass, S, P, C);
        return true;
    // Studio and depth add nothing here: their values come from emission, the background and
    // shade_sample's distance sum.
    case quick_mode_t::studio:
    case quick_mode_t::depth:
        return true;
    }
    return true;
}

// Draws the next direction; false when the path ends (no lobe in the mask, a failed
// sample, Russian roulette, or the depth mode's first real event).
bool sample_direction(const quick_pass_t& pass, quick_path_state_t& P, path_context_t& C)
{
    // dl samples every lobe until its first diffuse or glossy event and only delta lobes after it.
    // The other modes follow delta lobes only.
    const int mask = pass.mode == quick_mode_t::dl && P.rough_count == 0 ? lobe_mask::every : lobe_mask::delta;
    if (!has_lobes(P.bsdf, mask))
        return false;
    const float u_lobe = C.sampler->get_1d();
    const math::vec2f u = C.sampler->get_2d();
    const auto d = sample_bsdf(*P.bsdf, P.wo, u, u_lobe, mask, C.sampler);
    if (!d || !(d->pdf > 0))
        return false;
    P.wi = d->wi;
    P.weight = d->weight.v;
    P.pdf = d->pdf;
    P.flags = std::uint32_t(d->flags);
    P.frame = d->frame;

    // Roulette starts at roulette_start scatters. Survival q is the weight's largest channel
    // clamped to [1e-5, 1], and a survivor's weight is divided by q while its pdf is multiplied by
    // it. For example, a maximum of 0.25 survives a quarter of the time and is scaled by 4.
    if (P.scatter_count >= pass.roulette_start) {
        const float q = std::clamp(max3(P.weight), survival_floor, 1.0f);
        if (C.sampler->get_1d() > q)
            return false;
        P.weight = P.weight * (1.0f / q);
        P.pdf *= q;
    }
    // Straight events are not scatterings. They fold their pdf into last_pdf and keep the previous
    // scattering point for add_emission. A real event records its point, normal and kind as the
    // new origin, and ends a depth path.
    if (P.flags & flag_straight) {
        P.last_pdf *= P.pdf;
    } else {
        if (pass.mode == quick_mode_t::depth)
            return false;
        ++P.scatter_count;
        P.first = false;
        P.last_pdf = P.pdf;
        P.last_position = P.position;
        P.last_normal = P.offset_normal;
        P.last_kind = P.scatter_kind;
    }
    if (P.flags & (flag_diffuse | flag_glossy))
        ++P.rough_count;
    return true;
}

// Binds the path to the slot's ray, differentials and hit from trace_primary. The first bounce
// reuses the primary BSDF, and a slot past bsdf_pointers gets null. bounce starts at 1 so
// shade_sample does not intersect again. last_position and last_normal hold the camera ray's
// origin and direction until the first real scatter.
void start_path(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, std::size_t slot)
{
    P.ray = &S.work.rays[slot];
    P.differentials = &S.work.differentials[slot];
    P.hit = &S.work.hits[slot];
    P.bsdf = slot < S.bsdf_pointers.size() ? S.bsdf_pointers[slot] : nullptr;
    P.film_u = S.film_position.x * pass.inverse_width;
    P.film_v = S.film_position.y * pass.inverse_height;
    P.throughput = float4(1.0f);
    P.scatter_count = P.rough_count = 0;
    P.flags = 0;
    P.background = pass.scene->get_background().get();
    P.first = true;
    P.distance = 0;
    P.last_pdf = 1.0f;
    P.last_position = ray_origin(P.ray->ray);
    P.last_normal = ray_direction(P.ray->ray);
    P.last_kind = 0;
    P.bounce = 1;
}

// Decides one candidate of a shadow ray: true when it stands (the ray is blocked).
bool blocks(quick_shadow_context_t& c, const RTCFilterFunctionNArguments* args, unsigned i)
{
    const i_scene_t& scene = *c.query.scene;
    if (never_blocks(scene, c.ignored, args, i))
        return false;
    if (!c.sample || !c.sample->pool)
        return true;

    // The record is constructed in place in pool memory, which the pool's reset releases.
    auto* record = static_cast<surface_record_t*>(c.sample->pool->allocate(sizeof(surface_record_t), 16));
    new (record) surface_record_t();
    const RTCRay world = make_world_hit_record(scene, c.origin, c.direction, c.tnear, args, i, *record);
    if (!record->material)
        return true;
    const i_bsdf* bsdf = record->material->make_shadow_bsdf(world, *record, *c.sample);
    if (!bsdf)
        return true;

    const float4 wi = c.direction;
    const auto e = eval_bsdf(*bsdf, -wi, wi, lobe_mask::straight_transmission, c.sample->sampler);
    if (!e)
        return true;
    float p = e->pdf;
    c.transmittance *= e->value.v;
    const bool stands = !(max3(c.transmittance) > transmittance_floor);
    if (c.path && c.pass && c.path->scatter_count >= c.pass->roulette_start && p > 0)
        p *= std::clamp(max3(e->value.v * (1.0f / p)), survival_floor, 1.0f);
    c.density *= p;
    return stands;
}

} // namespace

// Each of the five renderer names maps to its mode; any other text throws.
quick_mode_t quick_mode_of(const plexo::ustring& type)
{
    namespace vp = vorta::params;
    if (type == vp::_albedo_renderer_)
        return quick_mode_t::albedo;
    if (type == vp::_normal_renderer_)
        return quick_mode_t::normal;
    if (type == vp::_studio_renderer_)
        return quick_mode_t::studio;
    if (type == vp::_dl_renderer_)
        return quick_mode_t::dl;
    if (type == vp::_depth_renderer_)
        return quick_mode_t::depth;
    throw std::runtime_error("Unknown renderer type");
}

void filter_quick_shadow_hit(const RTCFilterFunctionNArguments* args)
{
    filter_occlusion_candidates<quick_shadow_context_t>(args, blocks);
}

// Transmittance and density are reset for every query, so a reused context never carries a
// previous ray's values. Callers read ray.tfar afterwards.
void trace_quick_shadow_ray(const i_scene_t& scene, quick_shadow_context_t& context, RTCRay& ray)
{
    context.origin = float4(ray.org_x, ray.org_y, ray.org_z, 0.0f);
    context.direction = float4(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
    context.tnear = ray.tnear;
    context.transmittance = float4(1.0f);
    context.density = 1.0f;
    run_occlusion_query(scene, context.query, filter_quick_shadow_hit, ray);
}

// This runs only for BSDFs with diffuse lobes. It casts n cosine-weighted rays over the offset
// normal's hemisphere, out to occlusion_distance. The diffuse-reflection albedo is scaled by the
// share of rays that come back with tfar ≥ 0, so 3 of 4 gives 0.75.
void add_ambient_occlusion(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C)
{
    if (!has_lobes(P.bsdf, lobe_mask::diffuse) || pass.occlusion_samples <= 0 || !S.occlusion_2d)
        return;
    const int n = pass.occlusion_samples;
    const float4 N = P.offset_normal;
    // A tangent frame around N: the longer of x̂ × N and ŷ × N (ŷ × N on a tie).
    const float4 cx = cross3(float4(1, 0, 0, 0), N), cy = cross3(float4(0, 1, 0, 0), N);
    const float4 t1 = normalize3(simd::dot3(cx, cx) > simd::dot3(cy, cy) ? cx : cy);
    const float4 t2 = normalize3(cross3(N, t1));
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const float a = S.occlusion_2d[i].x, h = S.occlusion_2d[i].y;
        const float phi = math::two_pi * a;
        // cos θ = sqrt(h) for uniform h makes the directions cosine-weighted; h = 0.25 gives cos θ
        // = 0.5.
        const float4 d = N * std::sqrt(h) + (t1 * std::cos(phi) + t2 * std::sin(phi)) * std::sqrt(1.0f - h);
        // P.position is already pushed off the surface, so the ray starts at tnear 0.
        RTCRay ray = make_ray(P.position, d, 0.0f, pass.occlusion_distance, P.ray->ray.time);
        quick_shadow_context_t context;
        context.pass = &pass;
        context.sample = &C;
        context.path = &P;
        trace_quick_shadow_ray(*pass.scene, context, ray);
        if (ray.tfar >= 0)
            ++count;
    }
    float4 albedo;
    if (!albedo_of(*P.bsdf, P.wo, lobe_mask::diffuse_reflection, C, albedo))
        return;
    S.radiance += albedo * (float(count) * reciprocal(float(n))) * P.throughput;
}

// Samples one light, using the slot's precomputed environment sample when there is one; only the
// first entries of light_1d and light_2d are read. It evaluates the BSDF toward the light and
// traces a shadow ray to its distance. The BSDF pdf times the shadow density and roulette factor
// is weighed against the light pdf by the power heuristic, matching add_emission; delta lights get
// weight 1.
void add_quick_direct_light(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C)
{
    if (!P.bsdf)
        return;
    environment_direction_t environment;
    scene_light_sample_t light;
    if (S.light_samples) {
        environment.direction = S.light_samples->direction;
        environment.weight = S.light_samples->value;
        environment.pdf = S.light_samples->density;
        light.environment = &environment;
    }
    light.position = P.position;
    light.normal = P.offset_normal;
    light.has_normal = true;
    light.flags = P.scatter_kind;
    light.u_select = S.light_1d ? S.light_1d[0] : 0.5f;
    light.u_point = S.light_2d ? S.light_2d[0] : math::vec2f(0.5f, 0.5f);
    light.pool = C.pool;
    pass.scene->sample_light(light);
    if (!light.valid || !(light.pdf > 0))
        return;

    const float4 wi = light.direction;
    const auto e = eval_bsdf(*P.bsdf, P.wo, wi, lobe_mask::every, C.sampler);
    if (!e)
        return;
    const rgb_spec f = e->value;
    const float p_b = e->pdf;

    // The shadow ray ends at the light's distance, and context.ignored stops the light's own
    // surface from blocking it.
    RTCRay shadow = make_ray(P.position, wi, P.hit->error_scale * offset_scale, light.distance, P.ray->ray.time);
    quick_shadow_context_t context;
    context.ignored = light.key;
    context.pass = &pass;
    context.sample = &C;
    context.path = &P;
    trace_quick_shadow_ray(*pass.scene, context, shadow);
    if (!(shadow.tfar > 0))
        return;

    float p = p_b * context.density;
    if (P.scatter_count >= pass.roulette_start && p_b > 0)
        p *= std::clamp(max3(f.v * (1.0f / p_b)), survival_floor, 1.0f);
    const float l2 = light.pdf * light.pdf;
    const float w = light.is_delta ? 1.0f : l2 / (p * p + l2);
    // light.weight is Le / p_l.
    S.radiance += P.throughput * f.v * context.transmittance * light.weight * w;
}

// Runs one path. The first bounce reuses trace_primary's hit and BSDF; later bounces intersect and
// build their own. A camera ray that escapes before any scatter sees the background; every other
// hit or escape goes through add_emission. The media stack is copied on entry and popped on exit,
// so medium changes stay within this sample.
void shade_sample(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C,
                  std::size_t slot)
{
    if (C.media)
        C.media->push_copy();
    start_path(pass, S, P, slot);
    while (P.bounce < pass.path_length_cap) {
        P.wo = -ray_direction(P.ray->ray);
        if (P.bounce > 1) {
            RTCIntersectArguments args;
            rtcInitIntersectArguments(&args);
            pass.scene->intersect_record(args, *P.ray, *P.hit);
            footprint_from_differentials(*P.ray, *P.differentials, *P.hit);
        }
        P.distance += P.ray->ray.tfar;
        // The background is used only before the first real scatter; later escapes get their light
        // from add_emission.
        if (escaped(*P.hit) && P.background && P.first) {
            S.radiance += P.throughput * background_radiance(*P.background, P.film_u, P.film_v, *P.hit, C);
            break;
        }
        add_emission(pass, S, P, C);
        if (escaped(*P.hit))
            break;

        const float4 ns = P.hit->ns;
        // The normal faces the side the ray came from, so the position is offset back toward the
        // incoming ray.
        P.offset_normal = simd::dot3(ray_direction(P.ray->ray), ns) < 0 ? ns : -ns;
        P.position = P.hit->p + P.offset_normal * (P.hit->error_scale * offset_scale);
        if (P.bounce > 1)
            P.bsdf = P.hit->material ? P.hit->material->make_bsdf(P.ray->ray, *P.hit, C) : nullptr;
        // This is 1 when the BSDF has rough transmission, and it passes as the kind flag to the
        // light and emission queries.
        P.scatter_kind = has_lobes(P.bsdf, lobe_mask::rough_transmission) ? 1 : 0;

        if (!shade_surface(pass, S, P, C))
            break;
        if (!sample_direction(pass, P, C))
            break;
        carry_differentials(P.flags, P.wo, P.wi, *P.hit, P.frame, C, *P.differentials);
        P.throughput *= P.weight;
        cross_medium(P.flags, *P.hit, C);
        continue_ray(*P.ray, *P.hit, P.wi);
        ++P.bounce;
    }

    // Depth replaces the radiance with the summed distance times 0.001; an escaped path reports
    // the float maximum.
    if (pass.mode == quick_mode_t::depth) {
        const float d = escaped(*P.hit) ? std::numeric_limits<float>::max() : P.distance * depth_scale;
        S.radiance = float4(d);
    }
    // Alpha is 1 except for a path that escapes before any real scatter, where it is 1 minus the
    // mean throughput. A throughput of (0.4, 0.4, 0.4) gives 0.6; a clear escape gives 0.
    S.alpha = 1.0f;
    if (P.first && escaped(*P.hit)) {
        const float4 t = P.throughput;
        S.alpha = std::max(0.0f, 1.0f - (t.x() + t.y() + t.z()) * 0.33333334f);
    }
    if (C.media)
        C.media->pop();
}

} // namespace VORTA_NS
