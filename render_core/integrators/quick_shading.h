#pragma once

// The short paths of the quick renderers. One camera sample becomes a colour and a
// coverage value:
//   albedo  the albedo of the first non-specular surface (seen through mirrors and glass),
//   normal  the first surface's shading normal in its tangent frame, mapped to [0, 1],
//   dl      direct light (ambient occlusion in a scene without lights), one diffuse
//           bounce, then specular chains,
//   depth   the distance to the first opaque surface in thousands of units (the largest
//           float for the sky),
//   studio  only what specular and pass-through chains reach.
// Every mode adds the emission that the path hits and the background seen directly.

#include "vorta_ns.h"

#include "base/path_context.h"
#include "base/surface_record.h"
#include "bsdf/bsdf.h"
#include "integrators/quick_thread_state.h"
#include "lights/light_query.h"
#include "rtc/embree.h"
#include "scene/scene_query_context.h"
#include "simd/float4.h"

#include "plexo/ustring.h"

#include <cstddef>
#include <cstdint>

namespace VORTA_NS {

struct i_scene_t;
struct i_2d_spectrum_t;

enum class quick_mode_t { albedo, normal, studio, dl, depth };

// The mode a renderer type text selects; std::runtime_error "Unknown renderer type" for
// any other text. The texts of the normal and studio constants are crossed: the constant
// _normal_renderer_ ("studio renderer") selects the normal mode.
quick_mode_t quick_mode_of(const plexo::ustring& type);

// What the shading of one pass reads of its integrator.
struct quick_pass_t {
    i_scene_t* scene = nullptr;
    quick_mode_t mode = quick_mode_t::albedo;
    float inverse_width = 1, inverse_height = 1; // of the working resolution
    bool has_lights = false;
    int occlusion_samples = 1;       // occlusion rays per hit (dl mode without lights)
    float occlusion_distance = 1000; // their length: 0.2 × the scene diagonal
    int path_length_cap = 32;        // vertices of a path
    int roulette_start = 2;          // real scattering events before Russian roulette
};

struct quick_path_state_t {
    simd::float4 throughput{1, 1, 1, 1};
    simd::float4 weight; // f·cos/density of the last sampled direction
    simd::float4 wo;     // the negated current ray direction
    simd::float4 wi;     // the newly sampled direction
    float pdf = 0;       // density of wi (times the roulette survival probability)
    float film_u = 0, film_v = 0;
    int bounce = 1;
    int scatter_count = 0;      // real (not pass-through) scattering events
    int rough_count = 0;        // sampled events with a diffuse or glossy lobe
    bool first = true;          // no real scattering yet
    float distance = 0;         // sum of the far distances of the traced rays
    simd::float4 position;      // hit position moved off the surface
    simd::float4 offset_normal; // shading normal turned towards the incoming side
    int scatter_kind = 0;       // 1 with a diffuse or glossy transmission lobe

    RTCRayHit* ray = nullptr;
    ray_differential_t* differentials = nullptr;
    surface_record_t* hit = nullptr;
    const i_bsdf* bsdf = nullptr;

    std::uint32_t flags = 0; // lobe flags of the last sampled direction
    bsdf_frame_t frame;      // its shading frame
    float last_pdf = 1;      // density of the last real event times the pass-through densities since
    simd::float4 last_position;
    simd::float4 last_normal;
    int last_kind = 0;
    i_2d_spectrum_t* background = nullptr;
};

// The occlusion query's context for shadow and occlusion rays: Embree's context, the
// scene and the filter first (filter_quick_shadow_hit finds the rest through it).
struct quick_shadow_context_t {
    scene_query_context_t query;
    simd::float4 origin; // the world-space ray
    simd::float4 direction;
    float tnear = 0;
    simd::float4 transmittance{1, 1, 1, 1}; // T
    float density = 1;                      // q: the pass-through density
    emitter_key_t ignored{~0u, ~0u, ~0u};   // a primitive that never blocks
    const quick_pass_t* pass = nullptr;
    path_context_t* sample = nullptr;
    const quick_path_state_t* path = nullptr;
};

// Shades sample `slot` of the worker's tile: its camera ray, differentials and hit are
// the work records at `slot`, its BSDF bsdf_pointers[slot]. Adds to S.radiance, sets
// S.alpha.
void shade_sample(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C,
                  std::size_t slot);

// The dl mode's light at a hit: sampled direct light in a lit scene ...
void add_quick_direct_light(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P,
                            path_context_t& C);
// ... and ambient occlusion with the diffuse albedo in a scene without lights.
void add_ambient_occlusion(const quick_pass_t& pass, quick_thread_state_t& S, quick_path_state_t& P, path_context_t& C);

// Lets shadow and occlusion rays through invisible shapes, the ignored primitive and
// surfaces with a straight-transmission lobe while their transmittance stays above 1e-6.
void filter_quick_shadow_hit(const RTCFilterFunctionNArguments* args);

// Traces `ray` through the context's filter; its far distance is -inf afterwards when
// it was blocked.
void trace_quick_shadow_ray(const i_scene_t& scene, quick_shadow_context_t& context, RTCRay& ray);

} // namespace VORTA_NS
