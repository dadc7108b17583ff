#pragma once

// Shadow and probe rays that pass through transparent surfaces and media.
//
// The occlusion query runs with filter_shadow_hit, which sees every candidate hit along
// the ray. Invisible shapes and the light's own primitive are skipped. Elsewhere the hit's
// shadow BSDF is asked for its straight-transmission lobes: a surface without one blocks;
// a surface with one multiplies the ray's transmittance T and lets the ray go on while
// some channel of T stays above 1e-6. Media attenuate the ray segment by segment between
// the surfaces it passes (in lit scenes), and a crossed surface whose medium has a
// precedence above 1 enters or leaves that medium on the path's top stack.
//
// Candidates of instanced geometry reach the filter with the ray in the instance's object
// space; the filter rebuilds every hit from the world-space ray kept in the context, so
// hit positions, normals and the BSDF frame are those of the world.

#include "vorta_ns.h"

#include "base/path_context.h"
#include "base/surface_record.h"
#include "lights/light_query.h"
#include "rtc/embree.h"
#include "scene/scene_query_context.h"
#include "simd/float4.h"

#include <cstdint>

namespace VORTA_NS {

struct i_scene_t;

struct shadow_context_t {
    scene_query_context_t query; // first: Embree hands the filter this address
    float segment_start = 0;     // distance where the unattenuated stretch begins
    simd::float4 origin;         // the world-space ray
    simd::float4 direction;
    simd::float4 transmittance{1, 1, 1, 1}; // T
    float density = 1;                      // q: the pass-through density
    emitter_key_t ignored{~0u, ~0u, ~0u};   // a primitive that never blocks (the sampled light's)
    bool lit = false;                       // the scene has lights: media attenuate
    int roulette_start = 2;                 // scatter count from which Russian roulette acts
    path_context_t* sample = nullptr;       // pool, medium state and sampler of the sample
    simd::float4 throughput{1, 1, 1, 1};    // of the path at the shading point
    int scatter_count = 0;                  // of the path at the shading point
    std::int64_t crossings = 0;             // pass-through surfaces crossed
    // The last surface crossed: a ray through an edge shared by two triangles meets both at
    // one distance, and that is one crossing.
    unsigned last_instance = ~0u, last_geometry = ~0u;
    float last_distance = 0;
};

// The occlusion filter (Embree's filter signature for N rays).
void filter_shadow_hit(const RTCFilterFunctionNArguments* args);

// Sets the context up for `ray` (segment start at its near distance, world ray, T = 1,
// q = 1, no crossing) and runs the occlusion query through the filter. The ray's far
// distance is -inf afterwards when it was blocked. The medium toggles of crossed surfaces
// go to the top stack of the sample's medium state as it is (callers push a copy first
// when the path must not see them).
void trace_shadow_ray(const i_scene_t& scene, shadow_context_t& context, RTCRay& ray);

// True when a traced shadow ray was blocked.
inline bool is_blocked(const RTCRay& ray) noexcept { return !(ray.tfar > 0); }

// Candidate `i` of a filter call is a shape marked invisible (flag bit 0 of its geometry)
// or the `ignored` primitive: it never blocks.
bool never_blocks(const i_scene_t& scene, const emitter_key_t& ignored, const RTCFilterFunctionNArguments* args,
                  unsigned i);

// Candidate `i` of a filter call as a hit record in world space (record.inst_id included).
// Candidates of instanced geometry reach the filter with the ray in the instance's object
// space, so the record is made from the world ray origin + t·direction over [tnear, the
// candidate's distance] at the candidate's time; that ray is returned for the shadow BSDF.
RTCRay make_world_hit_record(const i_scene_t& scene, const simd::float4& origin, const simd::float4& direction,
                             float tnear, const RTCFilterFunctionNArguments* args, unsigned i,
                             surface_record_t& record);

// Runs the occlusion query for `ray` with `filter`, whose context begins with `query` (the
// filter finds its context through it). The ray's far distance is -inf afterwards when it
// was blocked.
void run_occlusion_query(const i_scene_t& scene, scene_query_context_t& query, RTCFilterFunctionN filter, RTCRay& ray);

// The body of an occlusion filter whose context (a `Context` beginning with its
// scene_query_context_t) was set up by its trace function: every valid candidate i for
// which blocks(context, args, i) is false is let through.
template <class Context, class Blocks>
void filter_occlusion_candidates(const RTCFilterFunctionNArguments* args, Blocks blocks)
{
    auto* context = reinterpret_cast<Context*>(args->context);
    if (!context || !context->query.scene)
        return;
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] != -1)
            continue;
        if (!blocks(*context, args, i))
            args->valid[i] = 0;
    }
}

} // namespace VORTA_NS
