#pragma once

// The scene's two light queries on top of the light sampler: next-event estimation (choose
// an emitter or the environment, let it draw a sample, fold the selection probability into
// weight and density) and the evaluation of an emitter that a BSDF-sampled path hit (its
// radiance and the density with which next-event estimation would have produced it).
// Both only read the scene state they are given and may run on any number of threads.

#include "vorta_ns.h"

#include "lights/emitter_record.h"
#include "lights/light_query.h"
#include "lights/light_sampler.h"
#include "plexo/unknown.h"
#include "simd/float4.h"

#include <cstdint>
#include <span>

namespace VORTA_NS {

struct i_instance_t;

// What the light queries read of the scene, fixed between two scene updates.
struct light_scene_view_t {
    const light_sampler_t* sampler = nullptr;
    std::span<const emitter_record_t> records; // by emitter index
    std::span<const emitter_lookup_t> lookup;  // sorted, with the environment's entry
    // The object of attached instance `id` (0: the environment); null when there is none.
    i_instance_t* (*instance)(const void* context, std::uint32_t id) = nullptr;
    const void* instance_context = nullptr;
    float environment_weight = 0;
    simd::float4 sphere_center; // the scene's bounding sphere
    float sphere_radius = 0;
};

// An instance lookup over a span of interface pointers indexed by instance id.
i_instance_t* instance_from_span(const void* span_of_iptrs, std::uint32_t id) noexcept;

// Next-event estimation. On success `query.valid` is true and direction, distance, weight
// (radiance over density), pdf (the light's solid-angle density times the selection
// probability), is_delta and key are written; returns pdf, 0 when invalid.
float sample_light(const light_scene_view_t& scene, scene_light_sample_t& query);

// The emitter a path hit: radiance and the density with which sample_light would have
// produced the hit from the previous vertex. A surface that is no emitter is invalid. An
// emitter that next-event estimation reaches with a tiny or zero probability is still
// evaluated: its radiance comes back with that (possibly zero) density, so that the
// caller's weighting gives it fully to the BSDF sample. Returns pdf, 0 when invalid.
float eval_light(const light_scene_view_t& scene, scene_emission_pdf_t& query);

// The key of a hit surface: the back-face bit is set unless the ray met the geometric
// normal head-on (dot(ng, direction) < 0).
emitter_key_t hit_emitter_key(const surface_record_t& hit, const simd::float4& direction) noexcept;

} // namespace VORTA_NS
