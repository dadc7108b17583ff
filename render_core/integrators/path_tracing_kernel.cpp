/*
 * Follows one camera sample's path through the scene. path_tracer_t binds the pass, the thread
 * state S, the path state P and the context C, and run loops bounce by bounce until the bounce cap
 * or the rough-event limit is reached, or until a step ends the path. Each bounce intersects (from
 * the second bounce on), sets the footprint, may pick a medium scattering point, adds background
 * or emission, builds the BSDF, and adds first-hit guides and direct light, or probe occlusion in
 * unlit scenes. It then samples the next direction, updates the counters, differentials and media,
 * and continues the ray. start must come first because it binds P's ray, hit and differential
 * pointers to the slot. finish sets the coverage and completes or commits the recorded guiding
 * vertices.
 */
#include "integrators/path_tracing_kernel.h"

#include "base/i_instance.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_scene.h"
#include "base/i_texture.h"
#include "bsdf/bsdf.h"
#include "bsdf/bsdf_calls.h"
#include "guiding/c_tree.h"
#include "guiding/guided_kernel.h"
#include "integrators/path_steps.h"
#include "integrators/probe_occlusion.h"
#include "integrators/ray_differentials.h"
#include "integrators/shadow_ray.h"
#include "integrators/tile_rays.h"
#include "media/medium_queries.h"
#include "sys/check.h"
#include "textures/texture_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace VORTA_NS {

using simd::float4;
using namespace path_constants;

namespace {

// A real event whose roughness is at least this value counts as rough in record_event's caustic
// chain states.
constexpr float caustic_roughness = 0.2f;

bool finite_non_negative(const float4& c) noexcept
{
    // Rejects sampled values that are NaN, infinite or negative before they can scale the
    // throughput.
    return std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z()) && c.x() >= 0 && c.y() >= 0 &&
           c.z() >= 0;
}

// Survival probability of Russian roulette for a path whose throughput would become
// throughput ⊙ v.
float survival(const float4& v, const float4& throughput) noexcept
{
    // Square root of the ratio of the new throughput's largest channel to the current one's,
    // capped at 1: a current maximum of 0.5 and a new one of 0.125 give sqrt(0.25) = 0.5.
    const float t = max3(throughput);
    // A zero or NaN throughput survives with probability 0.
    if (!(t > 0))
        return 0;
    return std::min(1.0f, std::sqrt(max3(v * throughput) / t));
}

// Holds references to the pass, the thread state, the path state and the context for one path. It
// owns none of them and lives only inside trace_path.
class path_tracer_t {
public:
    path_tracer_t(const path_tracing_pass_t& pass, thread_state_t& S, path_state_t& P, path_context_t& C,
                  std::size_t slot)
        : pass(pass), scene(*pass.scene), S(S), P(P), C(C), slot(slot)
    {
    }

    void run();

private:
    void start();
    void trace_next_ray();
    void footprint();
    void sample_medium();
    void add_background();
    void add_emission();
    void prepare_surface();
    void add_first_hit_guides();
    void add_direct_light();
    bool sample_direction();
    bool sample_guided_direction();
    std::optional<bsdf_draw_t> draw_from_bsdf();
    void find_guide_leaf();
    bool record_event();
    void update_differentials();
    void cross_medium();
    void continue_ray();
    void finish();

    // radiance += c clamped to the pass's clamping length from the second scattering
    // vertex on; the last recorded vertex gets c unclamped.
    void add_contribution(const float4& c);

    i_medium_t* current_medium() const { return VORTA_NS::current_medium(C.media->top()).medium; }

    const path_tracing_pass_t& pass;
    const i_scene_t& scene;
    thread_state_t& S;
    path_state_t& P;
    path_context_t& C;
    // Index into S.work's rays, differentials and hits, bound in start.
    std::size_t slot;
    // Set from P.bounce at the top of every loop pass before any sampler array is read.
    int b = 1; // the bounce, as an index into the sampler arrays
};

void path_tracer_t::run()
{
    start();
    // Both limits are checked before each bounce: path_length_cap counts every bounce, depth_limit
    // counts the diffuse or glossy events tallied in record_event.
    while (P.bounce < pass.path_length_cap && P.rough_count < pass.depth_limit) {
        b = P.bounce;
        // The tile loop has already intersected the camera ray, so only later bounces trace here.
        if (P.bounce > 1)
            trace_next_ray();
        footprint();
        P.wo = -ray_direction(P.ray->ray);
        // Cleared on every bounce; sample_medium sets it only when the medium scatters before the
        // hit.
        P.medium_event = nullptr;
        if (pass.has_lights)
            sample_medium();
        // A medium scatter inside an unbounded segment keeps the path alive even though the hit
        // itself escaped.
        const bool left_scene = escaped(*P.hit) && !P.medium_event;
        // A ray that escapes before any real scattering event, with a background present, takes
        // the background texture, adds no emission and ends.
        if (left_scene && P.first && P.background) {
            add_background();
            break;
        }
        add_emission();
        // Later escapes, or escapes with no background, still go through add_emission before the
        // path ends.
        if (left_scene)
            break;
        prepare_surface();
        add_first_hit_guides();
        // Reset on every bounce, so a medium vertex or an unguided vertex samples from the BSDF
        // alone with fraction 0.5.
        P.leaf = nullptr;
        P.sampling_fraction = 0.5f;
        if (!pass.has_lights) {
            // Unlit scenes shade every surface hit that has a BSDF with probe rays added into the
            // radiance.
            if (!P.medium_event && P.bsdf) {
                probe_request_t probe;
                probe.scene = &scene;
                probe.count = pass.probe_count;
                probe.length = pass.probe_length;
                probe.probe_2d = S.probe_2d;
                probe.hit = P.hit;
                probe.ray = &P.ray->ray;
                probe.position = P.position;
                probe.bsdf = P.bsdf;
                probe.throughput = P.throughput;
                probe.scatter_count = P.scatter_count;
                probe.sample = &C;
                add_probe_occlusion(probe, S.radiance);
            }
        } else if (P.surface_event) {
            find_guide_leaf();
            // bsdf_only turns next-event estimation off, so emission is the only light the path
            // gathers.
            if (pass.strategy != light_strategy_t::bsdf_only)
                add_direct_light();
        }
        if (!sample_direction())
            break;
        if (!record_event())
            break;
        // Must run before cross_medium: refracted differentials read the index of the medium the
        // path is still in.
        update_differentials();
        // A medium scatter crosses no surface, so the stack stays as it is.
        if (!P.medium_event)
            cross_medium();
        continue_ray();
    }
    finish();
}

void path_tracer_t::start()
{
    // Every later step reaches the ray, the hit and the differentials through these pointers.
    P.ray = &S.work.rays[slot];
    P.differentials = &S.work.differentials[slot];
    P.hit = &S.work.hits[slot];
    P.film_u = pass.inverse_film_width * S.film_position.x;
    P.film_v = pass.inverse_film_height * S.film_position.y;
    P.throughput = float4(1.0f);
    P.scatter_count = P.rough_count = P.surface_count = 0;
    P.surface_event = false;
    P.flags = 0;
    P.roughness = 1.0f;
    P.vertices.clear();
    // With a null background, an escaping camera ray skips the background branch and falls through
    // to add_emission.
    P.background = const_cast<i_scene_t&>(scene).get_background().get();
    P.first = true;
    P.differentials_valid = true;
    P.bsdf = nullptr;
    P.medium_event = nullptr;
    P.last_flags = 0;
    // A last_pdf of 1 and last_flags of 0 stand for the camera vertex; P.first keeps the emission
    // weight at 1 for emitters seen directly.
    P.last_pdf = 1.0f;
    P.last_position = ray_origin(P.ray->ray);
    // The camera vertex passes its ray direction in the normal slot of the emission query.
    P.last_normal = ray_direction(P.ray->ray);
    P.last_kind = scatter_surface;
    // The initial spread comes from the camera differentials; record_event scales it by each pdf
    // for the fallback footprint.
    P.spread = camera_ray_spread(P.ray->ray, *P.differentials);
    P.max_roughness = 0;
    P.caustic_state = caustic_state_t::start;
    P.caustic_position = float4(0.0f);
    P.bounce = 1;
    P.leaf = nullptr;
    P.sampling_fraction = 0.5f;
}

void path_tracer_t::trace_next_ray()
{
    RTCIntersectArguments args;
    rtcInitIntersectArguments(&args);
    scene.intersect_record(args, *P.ray, *P.hit);
}

void path_tracer_t::footprint()
{
    // Once a lobe the differentials cannot follow has been sampled, every footprint comes from the
    // accumulated spread.
    if (P.differentials_valid)
        footprint_from_differentials(*P.ray, *P.differentials, *P.hit);
    else
        footprint_from_spread(*P.ray, P.spread, *P.hit);
}

// The medium the segment runs through may scatter before the hit.
void path_tracer_t::sample_medium()
{
    i_medium_t* medium = current_medium();
    if (!medium)
        return;
    // Starts at the segment's far end; the medium shortens it when it scatters.
    float distance = P.ray->ray.tfar;
    rgb_spec weight(1.0f);
    float density = 1.0f;
    medium_sample_query_t q{&P.ray->ray, &distance, &weight, &density, &C};
    const i_phase* phase = medium->sample(q);
    // The weight and density apply whether or not the medium scatters, and last_pdf carries the
    // density into the MIS weight of the next emission hit.
    P.throughput *= weight.v;
    P.last_pdf *= density;
    if (!phase)
        return;
    P.medium_event = phase;
    P.medium_distance = distance;
    // Moves the hit to the scatter point; an error_scale of 0 makes every later offset zero, since
    // no surface lies there.
    P.hit->p = ray_origin(P.ray->ray) + ray_direction(P.ray->ray) * distance;
    P.hit->error_scale = 0;
}

void path_tracer_t::add_background()
{
    auto& background = const_cast<i_2d_spectrum_t&>(*P.background);
    S.radiance += P.throughput * background_radiance(background, P.film_u, P.film_v, *P.hit, C);
}

void path_tracer_t::add_contribution(const float4& c)
{
    const float length2 = simd::dot3(c, c);
    // Contributions that are zero or NaN stop here, and only a NaN is still added to the radiance.
    if (!(length2 > 0)) {
        // A NaN contribution spoils the sample's radiance, which the films then discard
        // as a whole; it never reaches the recorded vertices.
        if (std::isnan(length2))
            S.radiance += c;
        return;
    }
    // Vertices up to the first scattering vertex are left unclamped; after that, with clamping 10,
    // a contribution of length 20 is halved.
    const float limit = P.surface_count < 2 ? std::numeric_limits<float>::max() : pass.clamping;
    const float length = std::sqrt(length2);
    S.radiance += length > limit ? c * (limit / length) : c;
    // The recorded vertex takes the unclamped value.
    if (!P.vertices.empty())
        P.vertices.back().radiance += c;
}

void path_tracer_t::add_emission()
{
    if (P.medium_event)
        return;
    scene_emission_pdf_t q;
    // Asks how densely the previous vertex would have sampled this emitter, looking from
    // last_position along the ray, with a normal only for surface vertices.
    q.position = P.last_position;
    q.normal = P.last_normal;
    q.has_normal = P.last_kind != scatter_medium;
    q.flags = P.last_kind;
    q.hit = P.hit;
    q.direction = ray_direction(P.ray->ray);
    q.pool = C.pool;
    scene.emission_pdf(q);
    if (!q.valid)
        return;

    float w = 1.0f;
    // Emission reached through a specular lobe, or seen straight from the camera, keeps weight 1.
    if (!(P.last_flags & flag_specular) && !P.first) {
        if (pass.strategy == light_strategy_t::light_only)
            w = 0.0f;
        else if (pass.strategy == light_strategy_t::mis) {
            // Power heuristic of the BSDF density against the light density: a last_pdf of 2 and a
            // q.pdf of 1 give 4/5.
            const float a = P.last_pdf * P.last_pdf, l = q.pdf * q.pdf;
            w = a / (a + l);
        }
    }
    add_contribution(P.throughput * q.radiance * w);
    // A smooth chain that reaches an emitter is counted at the position of its last smooth vertex.
    if (pass.c_tree && P.caustic_state == caustic_state_t::smooth_chain)
        pass.c_tree->count_hit({P.caustic_position.x(), P.caustic_position.y(), P.caustic_position.z()});
    if (pass.emitter_media) {
        const emitter_key_t key{P.hit->prim_id, P.hit->geom_id, P.hit->inst_id};
        // The first path that finds no entry stores a copy of its top stack; emplace on an
        // existing key leaves the stored stack as it is.
        if (pass.emitter_media->find(key) == pass.emitter_media->end()) {
            const auto& top = C.media->top();
            pass.emitter_media->emplace(key, emitter_media_t(top.begin(), top.end()));
        }
    }
}

void path_tracer_t::prepare_surface()
{
    // A medium scatter counts as a scattering vertex with no BSDF, placed at the scatter point
    // itself, and it raises surface_count, which the clamping reads.
    if (P.medium_event) {
        P.position = P.hit->p;
        P.offset_normal = float4(1.0f);
        P.bsdf = nullptr;
        P.surface_event = true;
        P.scatter_kind = scatter_medium;
        ++P.surface_count;
        return;
    }
    const float4 ns = P.hit->ns;
    // Shading normal turned toward the side the ray came from; it is passed as the normal of the
    // light query.
    P.offset_normal = simd::dot3(ray_direction(P.ray->ray), ns) >= 0 ? -ns : ns;
    // The offset follows the geometric normal through arrival_side, scaled like the next ray's
    // tnear.
    P.position = P.hit->p + arrival_side(*P.hit, ray_direction(P.ray->ray)) * (P.hit->error_scale * offset_scale);
    // The material builds the BSDF with the largest roughness the path has had so far available in
    // the context.
    C.roughness_floor = P.max_roughness;
    P.bsdf = P.hit->material ? P.hit->material->make_bsdf(P.ray->ray, *P.hit, C) : nullptr;
    // Only a BSDF with rough lobes makes a surface event; purely specular surfaces get no direct
    // light and no guide leaf.
    P.surface_event = P.bsdf && P.bsdf->count_lobes(lobe_mask::rough) > 0;
    if (P.surface_event)
        ++P.surface_count;
    // A BSDF with rough transmission lobes is marked translucent, and that kind is passed as the
    // flags of the light and emission queries.
    P.scatter_kind = P.bsdf && P.bsdf->count_lobes(lobe_mask::rough_transmission) > 0 ? scatter_translucent
                                                                                      : scatter_surface;
}

void path_tracer_t::add_first_hit_guides()
{
    // Guides add up only at the first rough surface vertex: no diffuse or glossy event sampled yet
    // and surface_count exactly 1.
    if (P.medium_event || !P.surface_event || P.rough_count != 0 || P.surface_count >= 2)
        return;
    // Weighted by the throughput, so guides seen through glass are dimmed by it.
    S.normal += P.throughput * *P.bsdf->shading_normal();
    if (const auto albedo = bsdf_albedo(*P.bsdf, P.wo, lobe_mask::rough_reflection, C.sampler))
        S.albedo += P.throughput * albedo->v;
}

void path_tracer_t::add_direct_light()
{
    // Each bounce reads its own precomputed environment sample and sampler entries at index b.
    const environment_sample_t& record = S.light_samples[b];
    environment_direction_t environment;
    environment.direction = record.direction;
    environment.weight = record.value;
    environment.pdf = record.density;

    scene_light_sample_t light;
    light.position = P.position;
    light.normal = P.offset_normal;
    light.has_normal = !P.medium_event;
    light.flags = P.scatter_kind;
    light.u_select = S.bounce_1d_a[b];
    light.u_point = S.bounce_2d_a[b];
    light.environment = &environment;
    light.pool = C.pool;
    scene.sample_light(light);
    // A zero or NaN light pdf is rejected.
    if (!light.valid || !(light.pdf > 0))
        return;

    const float4 wi = light.direction;
    rgb_spec f(0.0f);
    float p_b = 0;
    if (P.medium_event) {
        P.medium_event->eval(f, P.wo, wi, &p_b, C);
    } else {
        const auto e = eval_bsdf(*P.bsdf, P.wo, wi, lobe_mask::every, C.sampler);
        if (!e)
            return;
        f = e->value;
        p_b = e->pdf;
    }
    // No estimate when the BSDF or phase function gives zero toward the light.
    if (!(max3(f.v) > 0))
        return;

    // A light across the surface (the exit of a glass object) is reached from the surface's
    // other side: a shadow ray started on the side the path came from would meet the very
    // surface it leaves, and a refracting surface stops shadow rays.
    const float4 side = P.medium_event ? float4(0.0f) : arrival_side(*P.hit, ray_direction(P.ray->ray));
    const bool across = !P.medium_event && simd::dot3(wi, side) < 0;
    // The shadow ray sees the media as the path does, on a copy of its top stack.
    const float4 o = across ? P.hit->p - side * (P.hit->error_scale * offset_scale) : P.position;
    // tnear offsets again, and tfar stops at the light's distance.
    RTCRay shadow = make_ray(o, wi, P.hit->error_scale * offset_scale, light.distance, P.ray->ray.time);
    shadow_context_t context;
    context.ignored = light.key;
    context.lit = pass.has_lights;
    context.roulette_start = pass.roulette_start;
    context.sample = &C;
    context.throughput = P.throughput;
    context.scatter_count = P.scatter_count;
    // The push and pop keep the shadow ray's crossings out of the path's own stack.
    C.media->push_copy();
    if (across)
        VORTA_NS::cross_medium(flag_transmission, *P.hit, C);
    trace_shadow_ray(scene, context, shadow);
    C.media->pop();
    if (is_blocked(shadow))
        return;

    // The density with which the path itself would have found this direction.
    const float p_d = P.leaf ? P.leaf->pdf({wi.x(), wi.y(), wi.z()}) : 0.0f;
    float p_m = p_b;
    // Mixture density of the guided sampler: fraction s 0.5, p_d 2 and p_b 1 give 1.5.
    if (P.leaf && pass.guided)
        p_m = (1.0f - P.sampling_fraction) * p_d + P.sampling_fraction * p_b;
    // Scales the path's density by the survival chance that sample_direction would apply at this
    // vertex.
    if (P.scatter_count >= pass.roulette_start && p_m > 0)
        p_m *= survival(f.v * (1.0f / p_m), P.throughput);
    float w = 1.0f;
    if (!light.is_delta && pass.strategy == light_strategy_t::mis) {
        // Power heuristic of the light density against the path's density scaled by
        // context.density; a delta light keeps weight 1.
        const float a = context.density * p_m, l = light.pdf;
        w = l * l / (a * a + l * l);
    }
    // light.weight is Le / p_l.
    const float4 E = f.v * P.throughput * context.transmittance * light.weight * w;
    // The guide records are fed only when the vertex has a leaf and the pass records.
    if (P.leaf && pass.records)
        path_guiding::record_direct_light(*pass.sd_tree, P.position, P.voxel_size, *C.sampler, wi, E,
                                          f.v * P.throughput * (1.0f / light.pdf), f.v, light.pdf, p_b, p_d,
                                          pass.trains);
    add_contribution(E);
    // The stack is recorded only when the shadow ray reported no crossings, and only for an
    // emitter with no entry yet.
    if (pass.emitter_media && context.crossings == 0 &&
        pass.emitter_media->find(light.key) == pass.emitter_media->end()) {
        const auto& top = C.media->top();
        pass.emitter_media->emplace(light.key, emitter_media_t(top.begin(), top.end()));
    }
}

// The SD-tree's leaf around a surface vertex (none in a medium), with the BSDF sampling
// fraction of this vertex: the leaf's learned one, bounded for the BSDF's lobes.
void path_tracer_t::find_guide_leaf()
{
    // Without a tree, or at a medium scatter, the leaf stays null and the fraction stays 0.5.
    if (!pass.sd_tree || P.medium_event)
        return;
    math::vec3f voxel;
    P.leaf = pass.sd_tree->find_leaf({P.hit->p.x(), P.hit->p.y(), P.hit->p.z()}, voxel);
    P.voxel_size = float4(voxel.x, voxel.y, voxel.z, 0.0f);
    // A BSDF that reports no roughness is treated as roughness 1.
    const float roughness = bsdf_roughness(*P.bsdf, lobe_mask::rough, C.sampler).value_or(1.0f);
    P.sampling_fraction = path_guiding::bsdf_sampling_fraction(P.leaf->sampling_fraction(), roughness);
}

// A direction from the BSDF with probability s (the leaf's sampling fraction), else from the
// leaf's distribution, weighed by the mixture density; the vertex is kept for training.
bool path_tracer_t::sample_guided_direction()
{
    const float s = P.sampling_fraction;
    float4 f(0.0f);
    float p_b = 0, p_d = 0;
    // A u at or above s draws from the guide: with s 0.5, a u of 0.7 takes the guide branch.
    if (S.bounce_1d_c[b] >= s) {
        path_guiding::guide_sample_t g;
        if (!path_guiding::sample_guide(*P.bsdf, *P.hit, P.wo, *P.leaf, *C.sampler, g))
            return false;
        P.wi = g.wi;
        P.flags = g.flags;
        P.frame = g.frame;
        P.roughness = g.roughness;
        f = g.f;
        p_b = g.bsdf_pdf;
        p_d = g.d_tree_pdf;
    } else {
        const auto d = draw_from_bsdf();
        if (!d)
            return false;
        p_b = d->pdf;
        // The draw's weight is value over pdf, so multiplying by p_b gives back the BSDF value.
        f = d->weight.v * p_b;
        // Specular or straight draws keep a guide density of 0.
        if (P.flags & (flag_diffuse | flag_glossy))
            p_d = P.leaf->pdf({P.wi.x(), P.wi.y(), P.wi.z()});
    }
    // The sample is weighed by the same mixture density whichever branch drew it.
    float pdf = (1.0f - s) * p_d + s * p_b;
    if (!(pdf > 0) || !finite_non_negative(f))
        return false;
    if (P.scatter_count >= pass.roulette_start) {
        const float q = survival(f * (1.0f / pdf), P.throughput);
        // The path ends when the bounce's u exceeds the survival chance q.
        if (!(q > 0) || q < S.bounce_1d_d[b])
            return false;
        // pdf includes q, so record_event's spread and the next emission's MIS weight take it into
        // account.
        pdf *= q;
    }
    P.pdf = pdf;
    P.throughput *= f * (1.0f / pdf);
    VORTA_DCHECK(finite_non_negative(P.throughput));
    if (pass.records) {
        path_vertex_t& v = P.vertices.emplace_back();
        v.origin = P.position;
        v.voxel_size = P.voxel_size;
        v.direction = P.wi;
        v.throughput = P.throughput;
        v.bsdf_value = f;
        v.radiance = float4(0.0f);
        v.wo_pdf = pdf;
        v.bsdf_pdf = p_b;
        v.d_tree_pdf = p_d;
        // Specular and straight vertices are marked delta for the guide's training.
        v.is_delta = (P.flags & (flag_specular | flag_straight)) != 0;
        v.leaf = P.leaf;
    }
    return true;
}

// The bounce's direction drawn from the BSDF over every lobe, taken into the path state;
// empty when the BSDF draws none.
std::optional<bsdf_draw_t> path_tracer_t::draw_from_bsdf()
{
    auto d = sample_bsdf(*P.bsdf, P.wo, S.bounce_2d_b[b], S.bounce_1d_b[b], lobe_mask::every, C.sampler);
    if (!d || !(d->pdf > 0))
        return std::nullopt;
    P.wi = d->wi;
    P.flags = std::uint32_t(d->flags);
    P.frame = d->frame;
    P.roughness = d->roughness;
    return d;
}

bool path_tracer_t::sample_direction()
{
    // Guided sampling needs a guiding pass, a leaf, a rough surface with a BSDF, and no medium
    // scatter.
    if (pass.guided && P.leaf && P.surface_event && P.bsdf && !P.medium_event)
        return sample_guided_direction();
    // Without a leaf every direction comes from the BSDF (or the phase function).
    rgb_spec v(0.0f);
    float pdf = 0;
    if (P.medium_event) {
        bsdf_sample_t out{};
        int flags = 0;
        const float u[2] = {S.bounce_2d_b[b].x, S.bounce_2d_b[b].y};
        // The phase function draws from the same two sampler numbers a BSDF would use.
        P.medium_event->sample(v, P.wo, u, out, &flags, C);
        if (!(out.pdf > 0))
            return false;
        P.wi = out.wi;
        pdf = out.pdf;
        P.flags = std::uint32_t(flags);
        // Phase scattering counts as fully rough for the caustic chain states.
        P.roughness = 1.0f;
    } else {
        if (!P.bsdf)
            return false;
        const auto d = draw_from_bsdf();
        if (!d)
            return false;
        v = d->weight;
        pdf = d->pdf;
    }
    if (!finite_non_negative(v.v))
        return false;
    P.pdf = pdf;
    // Until roulette starts, the throughput takes the weight unchanged.
    if (P.scatter_count < pass.roulette_start) {
        P.throughput *= v.v;
        VORTA_DCHECK(finite_non_negative(P.throughput));
        return true;
    }
    const float q = survival(v.v, P.throughput);
    // The path survives when u is at most q, and the throughput is divided by q: a q of 0.5
    // doubles it.
    if (!(S.bounce_1d_d[b] <= q) || !(q > 0))
        return false;
    P.pdf *= q;
    P.throughput *= v.v * (1.0f / q);
    VORTA_DCHECK(finite_non_negative(P.throughput));
    return true;
}

// Counts the event; false when the path ends at it (a rough event after a smooth chain,
// while caustic light paths carry that light instead).
bool path_tracer_t::record_event()
{
    // The spread grows by each pdf, including the straight events'.
    P.spread *= P.pdf;
    P.max_roughness = std::max(P.max_roughness, P.roughness);
    // Straight events are pass-through: they leave the scattering counters alone and fold their
    // pdf into last_pdf, so the next emission's MIS sees the whole chain.
    const bool real = !(P.flags & flag_straight);
    if (real) {
        ++P.scatter_count;
        P.last_pdf = P.pdf;
        P.last_flags = P.flags;
        P.first = false;
        P.last_position = P.position;
        P.last_normal = P.offset_normal;
        P.last_kind = P.scatter_kind;
    } else {
        P.last_pdf *= P.pdf;
    }
    // rough_count drives depth_limit and the first-hit guide test.
    if (P.flags & (flag_diffuse | flag_glossy))
        ++P.rough_count;
    if (real) {
        // A rough event moves start to after_rough and after_rough to done; in smooth_chain it
        // ends the path when caustic paths are on, and otherwise leaves the state as it is.
        if (P.roughness >= caustic_roughness) {
            if (P.caustic_state == caustic_state_t::start)
                P.caustic_state = caustic_state_t::after_rough;
            else if (P.caustic_state == caustic_state_t::after_rough)
                P.caustic_state = caustic_state_t::done;
            else if (P.caustic_state == caustic_state_t::smooth_chain && pass.caustic_paths)
                return false;
        } else {
            // A smooth event after the first rough one opens a smooth chain; smooth events in the
            // other states change nothing but the position.
            if (P.caustic_state == caustic_state_t::after_rough)
                P.caustic_state = caustic_state_t::smooth_chain;
            // The position of the latest smooth vertex is where add_emission counts the chain.
            P.caustic_position = P.hit->p;
        }
    }
    return true;
}

void path_tracer_t::update_differentials()
{
    // Once false, it stays false for the rest of the path.
    if (P.differentials_valid)
        P.differentials_valid = carry_differentials(P.flags, P.wo, P.wi, *P.hit, P.frame, C, *P.differentials);
}

void path_tracer_t::cross_medium() { VORTA_NS::cross_medium(P.flags, *P.hit, C); }

void path_tracer_t::continue_ray()
{
    VORTA_NS::continue_ray(*P.ray, *P.hit, P.wi);
    // The next loop pass reads its sampler entries at the new bounce.
    ++P.bounce;
}

void path_tracer_t::finish()
{
    // Coverage: what the camera sees through pass-through surfaces before the first real
    // scattering. A camera ray that leaves the scene directly covers nothing (alpha 0, also
    // in front of a background or environment), one behind alpha-masked surfaces covers
    // one minus their mean transmission, every other sample covers the pixel fully.
    S.alpha = 1.0f;
    // A camera ray that escapes before any real scattering covers one minus its mean throughput: a
    // throughput of (0.4, 0.4, 0.4) gives alpha 0.6.
    if (P.first && escaped(*P.hit) && !P.medium_event) {
        const float4 t = P.throughput;
        S.alpha = std::max(0.0f, 1.0f - (t.x() + t.y() + t.z()) / 3.0f);
    }
    // Light found after each recorded vertex reaches the vertices before it; the SD-tree
    // learns from them.
    if (pass.sd_tree && !P.vertices.empty()) {
        // With a tree, the vertices are handed to it as they are, and the local pass below is
        // skipped.
        path_guiding::commit_vertices(*pass.sd_tree, P.vertices, *C.sampler, pass.trains);
        return;
    }
    float4 after(0.0f);
    // Adds to each vertex the radiance of every later vertex: radiances a, b and c become a+b+c,
    // b+c and c.
    for (auto it = P.vertices.rbegin(); it != P.vertices.rend(); ++it) {
        it->radiance += after;
        after = it->radiance;
    }
}

} // namespace

void trace_path(const path_tracing_pass_t& pass, thread_state_t& S, path_state_t& P, path_context_t& C,
                std::size_t slot)
{
    // A tracer is built on the stack for each path and discarded after run.
    path_tracer_t(pass, S, P, C, slot).run();
}

} // namespace VORTA_NS
