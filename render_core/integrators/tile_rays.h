#pragma once

// The camera rays of one tile: generated sample by sample from the sampler's filter
// offsets, lens points and shutter times, then intersected as one coherent batch.

#include "vorta_ns.h"

#include "base/surface_record.h"
#include "camera/i_sensor.h"
#include "camera/ray_batch.h"
#include "rtc/embree.h"
#include "sys/aligned.h"

#include <atomic>
#include <cstdint>

namespace VORTA_NS {

struct i_scene_t;
struct i_sampler_t;

// A worker's work vectors: one ray-and-hit record, differential record and hit record per
// sample of the tile.
struct tile_rays_t {
    sys::aligned_vector<RTCRayHit> rays;
    sys::aligned_vector<ray_differential_t> differentials;
    sys::aligned_vector<surface_record_t> hits;
};

// Pixels [x0, x1] × [y0, y1] of the film (inclusive).
struct tile_bounds_t {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

struct tile_ray_source_t {
    const i_scene_t* scene = nullptr;
    i_sensor_rgb_t* sensor = nullptr;
    i_sampler_t* sampler = nullptr;              // prepared for the pass; gives offsets, lens, time
    float inverse_width = 0, inverse_height = 0; // of the film
    std::uint64_t samples_per_pixel = 1;
    std::uint64_t samples_per_tile = 256; // size of the work vectors
};

// Clears the hit part of a ray record before a query: normal, u, v 0; ids invalid.
void reset_hit(RTCRayHit& record) noexcept;

// Sizes the work vectors to the samples per tile and generates, for every pixel of the tile
// row by row and every sample of the pixel (j counting the tile's samples from 0), ray j
// through film point ((x + 0.5 + offset[j].x) / width, (y + 0.5 + offset[j].y) / height)
// with lens[j] and time[j]; then intersects the generated rays in one coherent query,
// filling their hit records. Returns without any query as soon as the cancel flag is set
// (checked before each pixel). Returns the number of rays generated and traced (0 when
// cancelled).
std::uint64_t prepare_tile_rays(const tile_ray_source_t& source, const tile_bounds_t& tile, tile_rays_t& work,
                                const std::atomic<std::uint64_t>* cancel);

} // namespace VORTA_NS
