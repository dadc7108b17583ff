/*
 * Decides shadow rays with an Embree occlusion query whose filter judges each candidate hit.
 * Candidates on flagged geometry or the ignored primitive pass. For any other candidate, the hit
 * material's shadow BSDF is evaluated for straight transmission; the value multiplies the
 * transmittance T, and the density, possibly cut by Russian roulette, multiplies q. Between
 * crossings the current medium attenuates T and q. Crossing a material with a medium toggles that
 * medium on the path's stack. trace_shadow_ray resets this per-ray state before each query.
 */
#include "integrators/shadow_ray.h"

#include "base/i_instance.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_scene.h"
#include "base/path_media.h"
#include "bsdf/bsdf.h"
#include "bsdf/bsdf_calls.h"
#include "media/medium_queries.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

using simd::float4;

namespace {

// A candidate stands once the largest channel of T is at or below this value.
constexpr float transmittance_floor = 1e-6f;

float max3(const float4& v) noexcept { return std::max({v.x(), v.y(), v.z()}); }

// The current medium's transmittance over [segment start, t] multiplies T and q.
void attenuate(shadow_context_t& c, float t, float time)
{
    // Without a path context, a media stack or a current medium, T and q are left unchanged.
    if (!c.sample || !c.sample->media)
        return;
    i_medium_t* medium = current_medium(c.sample->media->top()).medium;
    if (!medium)
        return;
    RTCRay segment{};
    segment.org_x = c.origin.x(), segment.org_y = c.origin.y(), segment.org_z = c.origin.z();
    segment.dir_x = c.direction.x(), segment.dir_y = c.direction.y(), segment.dir_z = c.direction.z();
    segment.time = time;
    segment.tnear = c.segment_start;
    // Candidates need not arrive in distance order; a segment never runs backwards.
    segment.tfar = std::max(t, c.segment_start);
    rgb_spec transmittance(1.0f);
    float mean = 1.0f;
    medium_transmittance_query_t query{&segment, &transmittance, &mean, c.sample};
    medium->transmittance(query);
    c.transmittance *= transmittance.v;
    c.density *= mean;
}

// Decides one candidate: true when it stands (the ray is blocked).
bool blocks(shadow_context_t& c, const RTCFilterFunctionNArguments* args, unsigned i)
{
    const i_scene_t& scene = *c.query.scene;
    if (never_blocks(scene, c.ignored, args, i))
        return false;
    const unsigned n = args->N;
    const unsigned instance = RTCHitN_instID(args->hit, n, i, 0);
    const unsigned geometry = RTCHitN_geomID(args->hit, n, i);

    const float t = RTCRayN_tfar(args->ray, n, i);
    // A candidate on the same instance and geometry as the last crossing, within a relative 1e-5
    // of its distance, passes without being counted again. At t = 200 the tolerance is ±0.002.
    if (c.crossings > 0 && instance == c.last_instance && geometry == c.last_geometry &&
        std::abs(t - c.last_distance) <= 1e-5f * std::max(1.0f, std::abs(t)))
        return false;
    const float time = RTCRayN_time(args->ray, n, i);
    // The medium segment runs up to this candidate, before segment_start moves to it below.
    if (c.lit)
        attenuate(c, t, time);

    surface_record_t record;
    const RTCRay world = make_world_hit_record(scene, c.origin, c.direction, c.segment_start, args, i, record);
    // A hit without a material, or a query without a sample pool, counts as opaque. A missing
    // shadow BSDF or a failed evaluation below also counts as opaque.
    if (!record.material || !c.sample || !c.sample->pool)
        return true;
    const i_bsdf* bsdf = record.material->make_shadow_bsdf(world, record, *c.sample);
    if (!bsdf)
        return true;

    const float4 wi = c.direction;
    // Only the straight-transmission lobe is evaluated, from −wi into wi, so only surfaces that
    // pass light undeflected can let the ray through.
    const auto e = eval_bsdf(*bsdf, -wi, wi, lobe_mask::straight_transmission, c.sample->sampler);
    if (!e)
        return true;
    const rgb_spec& value = e->value;
    const float pdf = e->pdf;

    // This is the path weight up to this surface: the throughput times T/q before this crossing.
    const float4 before = c.transmittance / float4(c.density);
    const float4 path = c.throughput * before;
    c.transmittance *= value.v;
    const bool stands = !(max3(c.transmittance) > transmittance_floor);
    float p = pdf;
    // Example: max(path) = 1 and max(value/pdf · path) = 0.25 give survival sqrt(0.25) = 0.5,
    // which halves p. A zero path leaves p at the BSDF density.
    if (c.scatter_count >= c.roulette_start) {
        const float scale = max3(path);
        const float survive = scale > 0 ? std::sqrt(max3(value.v / float4(pdf) * path) / scale) : 1.0f;
        p *= std::min(1.0f, survive);
    }
    c.crossings += 1;
    c.last_instance = instance;
    c.last_geometry = geometry;
    c.last_distance = t;
    c.density *= p;
    // The material at the hit geometry: entering or leaving its medium.
    if (c.sample->media) {
        i_medium_t* medium = record.material->get_medium().get();
        if (medium && medium->get_precedence() > 1)
            toggle_medium(c.sample->media->top(), record.instance, medium);
    }
    // The next medium segment starts at this surface.
    c.segment_start = t;
    return stands;
}

} // namespace

bool never_blocks(const i_scene_t& scene, const emitter_key_t& ignored, const RTCFilterFunctionNArguments* args,
                  unsigned i)
{
    const unsigned n = args->N;
    const unsigned instance = RTCHitN_instID(args->hit, n, i, 0);
    const unsigned geometry = RTCHitN_geomID(args->hit, n, i);
    const unsigned primitive = RTCHitN_primID(args->hit, n, i);
    if (const auto& object = scene.get_object(instance)) {
        const auto& flags = object->get_flags();
        // Bit 1 of the object's per-geometry flags lets that geometry never block. A geometry
        // index past the flags array falls through to the ignored-key check.
        if (geometry < flags.size() && (flags[geometry] & 1u))
            return true;
    }
    // All three ids must match: the same primitive id on another geometry or instance still
    // blocks.
    return ignored.primitive == primitive && ignored.geometry == geometry && ignored.instance == instance;
}

RTCRay make_world_hit_record(const i_scene_t& scene, const float4& origin, const float4& direction, float tnear,
                             const RTCFilterFunctionNArguments* args, unsigned i, surface_record_t& record)
{
    const unsigned n = args->N;
    // Rebuilds one ray and hit from lane i of the N-wide filter arrays, using the caller's origin,
    // direction and tnear, so the scene can build a hit record as for a traced ray.
    RTCRay world{};
    world.org_x = origin.x(), world.org_y = origin.y(), world.org_z = origin.z();
    world.dir_x = direction.x(), world.dir_y = direction.y(), world.dir_z = direction.z();
    world.tnear = tnear;
    world.tfar = RTCRayN_tfar(args->ray, n, i);
    world.time = RTCRayN_time(args->ray, n, i);
    world.mask = ~0u;
    RTCHit hit{};
    hit.Ng_x = RTCHitN_Ng_x(args->hit, n, i);
    hit.Ng_y = RTCHitN_Ng_y(args->hit, n, i);
    hit.Ng_z = RTCHitN_Ng_z(args->hit, n, i);
    hit.u = RTCHitN_u(args->hit, n, i);
    hit.v = RTCHitN_v(args->hit, n, i);
    hit.primID = RTCHitN_primID(args->hit, n, i);
    hit.geomID = RTCHitN_geomID(args->hit, n, i);
    hit.instID[0] = RTCHitN_instID(args->hit, n, i, 0);
    scene.make_hit_record(world, hit, record);
    record.inst_id = hit.instID[0];
    return world;
}

void filter_shadow_hit(const RTCFilterFunctionNArguments* args)
{
    filter_occlusion_candidates<shadow_context_t>(args, blocks);
}

void run_occlusion_query(const i_scene_t& scene, scene_query_context_t& query, RTCFilterFunctionN filter, RTCRay& ray)
{
    // The filter is stored both in the query context, which the callback reads to reach the scene,
    // and in the occluded arguments that make Embree call it.
    rtcInitRayQueryContext(&query.context);
    query.scene = &scene;
    query.filter = filter;
    RTCOccludedArguments args;
    rtcInitOccludedArguments(&args);
    args.context = &query.context;
    args.filter = filter;
    scene.occluded(args, ray);
}

void trace_shadow_ray(const i_scene_t& scene, shadow_context_t& context, RTCRay& ray)
{
    context.segment_start = ray.tnear;
    context.origin = float4(ray.org_x, ray.org_y, ray.org_z, 0.0f);
    context.direction = float4(ray.dir_x, ray.dir_y, ray.dir_z, 0.0f);
    context.transmittance = float4(1.0f);
    context.density = 1.0f;
    context.crossings = 0;
    // The ~0u ids together with zero crossings keep the first candidate from being taken as a
    // repeat.
    context.last_instance = context.last_geometry = ~0u;
    run_occlusion_query(scene, context.query, filter_shadow_hit, ray);
}

} // namespace VORTA_NS
