#pragma once

// Per-worker state of the quick passes: each oneTBB worker uses the state at its slot in
// the task arena, so nothing in it is shared while the tile loop runs.

#include "vorta_ns.h"

#include "base/i_sampler.h"
#include "bsdf/bsdf.h"
#include "camera/i_sensor.h"
#include "integrators/thread_state.h"
#include "integrators/tile_rays.h"
#include "math/vec.h"
#include "sampling/pcg32.h"
#include "simd/float4.h"
#include "sys/aligned.h"
#include "sys/memory_pool.h"

#include <memory>
#include <vector>

namespace VORTA_NS {

struct alignas(sys::worker_record_alignment) quick_thread_state_t {
    pcg32_t rng;                                   // shuffles slot_permutation, seeded per tile
    std::shared_ptr<sys::sample_pool> sample_pool; // scratch of the tile's shading, reset after the tile
    sys::aligned_vector<int> slot_permutation;     // 0 .. samples per tile − 1, shuffled per tile
    plexo::iptr<i_sensor_rgb_t> sensor;            // the camera's rgb sensor, refreshed per tile
    plexo::iptr<i_sampler_t> sampler;              // this worker's clone of the pass sampler

    // The current sample.
    math::vec2f film_position; // pixel + 0.5 + filter offset
    math::vec2f lens_sample;
    float time_sample = 0;
    const environment_sample_t* light_samples = nullptr; // the sample's precomputed light samples, or null
    const math::vec2f* light_2d = nullptr;
    const float* light_1d = nullptr;
    const math::vec2f* spare_2d = nullptr;
    const float* spare_1d = nullptr;
    const math::vec2f* occlusion_2d = nullptr;

    // Outputs of the shading, zeroed before every sample.
    simd::float4 radiance;
    float alpha = 0;

    // The tile's camera rays, their differentials and hits, and the BSDF built at each hit.
    tile_rays_t work;
    std::vector<const i_bsdf*> bsdf_pointers;
};

} // namespace VORTA_NS
