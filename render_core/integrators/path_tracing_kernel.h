#pragma once

// The path tracing kernel: one camera sample in, radiance, coverage and the first-hit
// albedo and normal out. Emission met on the way and next-event estimates at every
// scattering vertex are weighed by multiple importance sampling (power heuristic);
// Russian roulette ends paths from the third real scattering event on; contributions from
// the second scattering vertex on are clamped to the pass's clamping length. Scenes
// without lights are shaded with probe rays instead (a clay-style occlusion image).
//
// Path guiding joins at three places, all inactive while no SD-tree exists: the leaf
// lookup before next-event estimation (path_state_t::leaf), the mixture of BSDF and guide
// densities in add_direct_light and sample_direction, and the vertices a guided path
// records (path_state_t::vertices), whose radiance the kernel completes at the end.

#include "vorta_ns.h"

#include "base/path_context.h"
#include "base/path_media.h"
#include "integrators/path_state.h"
#include "integrators/thread_state.h"
#include "lights/light_query.h"

#include <tbb/concurrent_unordered_map.h>
#include <tbb/scalable_allocator.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace VORTA_NS {

struct i_scene_t;

namespace path_guiding {
class sd_tree_t;
class c_tree_t;
} // namespace path_guiding

struct emitter_key_hash_t {
    std::size_t operator()(const emitter_key_t& k) const noexcept
    {
        return std::hash<std::uint64_t>()((std::uint64_t(k.primitive) << 32 | k.geometry) * 0x9e3779b97f4a7c15ULL ^
                                          k.instance);
    }
};

struct emitter_key_equal_t {
    bool operator()(const emitter_key_t& a, const emitter_key_t& b) const noexcept
    {
        return a.primitive == b.primitive && a.geometry == b.geometry && a.instance == b.instance;
    }
};

// The medium state (a copy of the path's top stack) where paths met each emitter, for the
// caustic light paths, which start at the emitters.
using emitter_media_t = std::vector<medium_stack_entry_t>;
using emitter_medium_map_t =
    tbb::concurrent_unordered_map<emitter_key_t, emitter_media_t, emitter_key_hash_t, emitter_key_equal_t,
                                  tbb::scalable_allocator<std::pair<const emitter_key_t, emitter_media_t>>>;

// Which estimators add light: both weighed by MIS (the renderer's choice), or one alone
// (each of them is unbiased on its own; used to check the weights).
enum class light_strategy_t { mis, light_only, bsdf_only };

// What the kernel reads of its pass; fixed while the tile loop runs.
struct path_tracing_pass_t {
    const i_scene_t* scene = nullptr;
    bool has_lights = false;
    int depth_limit = 16;      // diffuse or glossy events per path
    int probe_count = 16;      // probe rays per hit in unlit scenes
    float probe_length = 1000; // their length
    float clamping = std::numeric_limits<float>::max();
    int path_length_cap = 32; // bounces per path
    int roulette_start = 2;   // real scattering events before Russian roulette acts
    float inverse_film_width = 1, inverse_film_height = 1;
    light_strategy_t strategy = light_strategy_t::mis;
    emitter_medium_map_t* emitter_media = nullptr; // null: not recorded
    // Caustic light paths carry the light of rough-smooth-rough chains: eye paths end at the
    // second rough event of such a chain. Off while no C-tree traces them, so that eye
    // paths keep all of that light.
    bool caustic_paths = false;
    // Path guiding (null trees: off). Paths look up their SD-tree leaf at every surface
    // vertex; `guided` samples directions from it, `records` trains it (all iterations but
    // the final one), `trains` also learns the sampling fraction; caustic chains that reach
    // a light are counted into the C-tree.
    path_guiding::sd_tree_t* sd_tree = nullptr;
    path_guiding::c_tree_t* c_tree = nullptr;
    bool guided = false;
    bool records = false;
    bool trains = false;
};

// Follows the path of the camera ray in `S.work` slot `slot` (generated and intersected by
// the tile loop) and writes S.radiance, S.alpha, S.albedo and S.normal (which the caller
// has zeroed). `C` carries the sample's pool, medium state and sampler.
void trace_path(const path_tracing_pass_t& pass, thread_state_t& S, path_state_t& P, path_context_t& C,
                std::size_t slot);

// The luminance the guiding records weigh radiance by.
inline float guide_luminance(const simd::float4& c) noexcept
{
    return 0.2126f * c.x() + 0.7152f * c.y() + 0.0722f * c.z();
}

} // namespace VORTA_NS
