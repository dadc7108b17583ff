#pragma once

// Caustic light paths: light that reaches a rough surface through a chain of smooth
// reflections or refractions is hard to find from the camera. Light paths are aimed at the
// places where camera paths saw such chains (the C-tree's leaves, in proportion to their
// counts), follow smooth bounces from the light and record what they bring into the
// SD-tree leaf where they land, like camera paths do.

#include "vorta_ns.h"

#include "guiding/c_tree.h"
#include "guiding/sd_tree.h"
#include "integrators/path_tracing_kernel.h"
#include "integrators/thread_state.h"

#include <tbb/task_group.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace VORTA_NS {
struct i_medium_t;
}

namespace VORTA_NS::path_guiding {

struct caustic_pass_t {
    const i_scene_t* scene = nullptr;
    sd_tree_t* sd_tree = nullptr;
    c_tree_t* c_tree = nullptr;
    const emitter_medium_map_t* emitter_media = nullptr; // null: every path starts in the vacuum
    const environment_sample_t* light_samples = nullptr; // the pass's pre-sampled records
    std::size_t light_sample_count = 0;
    i_medium_t* vacuum = nullptr;
    float roughness_threshold = 0.2f; // light paths go on through smoother lobes only
    int path_length_cap = 32;
    // Seeds the chunks' scrambles: with the chunk's first path index it decides every value
    // a chunk draws, whichever worker runs it.
    std::uint64_t seed = 0;
};

// What one light path carries; reset per worker chunk. The three digit-permutation sets
// scramble the bounce directions (bases 2, 3), the bounce lobe choice (base 2) and the
// recording jitter (bases 2, 3, 5), each with its running index.
struct light_path_state_t {
    simd::float4 throughput;
    bool after_smooth = false; // a smooth event happened: every rough surface records
    float weight = 0;          // statistical weight of the records
    std::uint8_t direction_digits[10]{};
    std::uint8_t lobe_digits[10]{};
    std::uint8_t jitter_digits[10]{};
    std::uint64_t direction_index = 0, lobe_index = 0, jitter_index = 0;
    int records = 0; // how many records the path made (for tests)
};

// The number of light paths for a tree of `nodes` nodes and a budget: 100 per node at most.
std::uint64_t caustic_path_count(std::size_t nodes, std::uint64_t budget);

// Builds the C-tree and traces the sub-pass's light paths (recording weight samples / n)
// on the oneTBB workers, each with the state at its arena slot in `states`.
void trace_caustics(const caustic_pass_t& pass, std::vector<thread_state_t>& states, tbb::task_group_context& context,
                    const std::atomic<std::uint64_t>* cancel, std::uint64_t samples, std::uint64_t path_budget);

// Follows one light path from `ray` (its medium state in C), every bounce at the ray's
// time, and records into the SD-tree.
void trace_light_path(const caustic_pass_t& pass, light_path_state_t& L, RTCRayHit& ray, surface_record_t& hit,
                      path_context_t& C);

} // namespace VORTA_NS::path_guiding
