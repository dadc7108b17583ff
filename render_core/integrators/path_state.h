#pragma once

// The state of one path while the kernel follows it (one per worker, reused for every
// sample), and the vertices a guided path records for training.

#include "vorta_ns.h"

#include "bsdf/bsdf.h"
#include "camera/ray_batch.h"
#include "guiding/path_vertex.h"
#include "rtc/embree.h"
#include "simd/float4.h"
#include "sys/aligned.h"

#include <cstdint>
#include <vector>

namespace VORTA_NS {

struct i_bsdf;
struct i_phase;
struct i_2d_spectrum_t;
struct surface_record_t;

// Where a camera path stands in finding a caustic chain (a rough vertex, smooth vertices,
// then a rough vertex again, which the light paths of the guiding pass take over).
enum class caustic_state_t {
    start,        // no rough vertex yet
    after_rough,  // the last real vertex was rough
    smooth_chain, // smooth vertices follow a rough one
    done,         // two rough vertices in a row: no caustic chain on this path
};

// Kinds of scattering event, as the light sampler weighs them.
enum scatter_kind_t : int {
    scatter_surface = 0,     // no diffuse or glossy transmission
    scatter_translucent = 1, // a diffuse or glossy transmission lobe
    scatter_medium = 2,
};

struct alignas(sys::worker_record_alignment) path_state_t {
    simd::float4 throughput;
    simd::float4 wo;         // towards the previous vertex
    simd::float4 voxel_size; // extent of the SD-tree leaf at the vertex
    simd::float4 wi;         // the sampled direction
    float pdf = 0;           // density of wi as used for the weight (mixture, times survival)
    float film_u = 0, film_v = 0;
    int bounce = 1;
    int scatter_count = 0; // events that were not pass-through
    int rough_count = 0;   // events with a diffuse or glossy lobe; the depth limit counts these
    int surface_count = 0; // scattering vertices; contributions are clamped from the second on
    bool surface_event = false;
    bool first = true;     // no real scattering yet: what the camera sees directly
    simd::float4 position; // hit position moved off the surface
    simd::float4 offset_normal;
    int scatter_kind = scatter_surface;

    RTCRayHit* ray = nullptr;
    ray_differential_t* differentials = nullptr;
    bool differentials_valid = true;
    surface_record_t* hit = nullptr;
    const i_bsdf* bsdf = nullptr;
    const i_phase* medium_event = nullptr;
    float medium_distance = 0;

    std::uint32_t flags = 0; // lobe flags of the last sampled direction
    bsdf_frame_t frame;      // shading frame of the last sampled direction
    float roughness = 1;     // of the last sampled lobe

    caustic_state_t caustic_state = caustic_state_t::start;
    simd::float4 caustic_position;

    // The last real scattering event, for weighting emission found later.
    std::uint32_t last_flags = 0;
    float last_pdf = 1;
    simd::float4 last_position;
    simd::float4 last_normal;
    int last_kind = scatter_surface;

    float spread = 0;        // 1/(spread angle²) of the camera ray times every bounce's pdf
    float max_roughness = 0; // path regularisation for the BSDF builder

    path_guiding::d_tree_wrapper_t* leaf = nullptr;
    float sampling_fraction = 0.5f;
    std::vector<path_vertex_t> vertices;
    const i_2d_spectrum_t* background = nullptr;
};

} // namespace VORTA_NS
