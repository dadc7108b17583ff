#pragma once

// Per-worker state of the path-traced passes: each oneTBB worker of a pass uses the state
// at its slot in the task arena, so nothing in it is shared while the tile loop runs.

#include "vorta_ns.h"

#include "base/i_sampler.h"
#include "base/surface_record.h"
#include "camera/i_sensor.h"
#include "camera/ray_batch.h"
#include "integrators/tile_rays.h"
#include "math/vec.h"
#include "rtc/embree.h"
#include "sampling/pcg32.h"
#include "simd/float4.h"
#include "sys/aligned.h"
#include "sys/memory_pool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VORTA_NS {

// One pre-sampled environment direction, as the scene's environment fills it from a 2-D
// point. A density of 0 marks an unusable record (the null environment leaves them so).
// Only what the paths read is kept: a pass holds tens of thousands of these per sample.
struct environment_sample_t {
    simd::float4 direction; // unit, world space
    simd::float4 value;     // colour over density, 0 when the density is 0
    float density = 0;      // solid angle
};

// The interaction record an environment fills while it samples a direction: scratch, in
// the state the environment lights expect (an orthonormal frame around +z, no primitive).
inline surface_record_t environment_scratch_surface()
{
    surface_record_t surface;
    surface.s = simd::float4(1, 0, 0, 0);
    surface.t = simd::float4(0, 1, 0, 0);
    surface.ns = simd::float4(0, 0, 1, 1);
    surface.prim_id = ~0u;
    return surface;
}

// What a schedule asks of one sweep over the tiles.
struct pass_level_t {
    int depth_limit = 2;
    int probe_count = 1;
    int samples_per_pixel = 1;
};

struct alignas(sys::worker_record_alignment) thread_state_t {
    pcg32_t rng;                                   // shuffles slot_permutation, seeded per tile
    std::shared_ptr<sys::sample_pool> pass_pool;   // scratch of pass-level work
    std::shared_ptr<sys::sample_pool> sample_pool; // scratch of one path sample, reset after it
    sys::aligned_vector<int> slot_permutation;     // 0 .. samples per tile − 1, shuffled per tile
    plexo::iptr<i_sensor_rgb_t> sensor;            // the camera's rgb sensor, refreshed per tile
    plexo::iptr<i_sampler_t> sampler;              // this worker's clone of the pass sampler

    // The current sample.
    math::vec2f film_position; // pixel + 0.5 + filter offset
    math::vec2f lens_sample;
    float time_sample = 0;
    const environment_sample_t* light_samples = nullptr; // 32 records, one per bounce
    const math::vec2f* bounce_2d_a = nullptr;            // light point
    const float* bounce_1d_a = nullptr;                  // light choice
    const math::vec2f* bounce_2d_b = nullptr;            // BSDF direction
    const float* bounce_1d_b = nullptr;                  // BSDF lobe
    const float* bounce_1d_d = nullptr;                  // Russian roulette
    const float* bounce_1d_c = nullptr;                  // BSDF or guide
    const math::vec2f* probe_2d = nullptr;               // probe directions (16)

    // Outputs of the path kernel, zeroed before every sample.
    simd::float4 radiance;
    float alpha = 0;
    simd::float4 albedo;
    simd::float4 normal;

    // The tile's camera rays, their differentials and hit records, one per sample slot.
    tile_rays_t work;
};

} // namespace VORTA_NS
