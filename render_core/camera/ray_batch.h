#pragma once

// What a camera sensor's ray generation reads and writes.
//
// Single-ray sensors read per ray film (u, v) and lens (u, v) as 2 floats and the time
// as 1 float, and write one RTCRay at rays + i·stride, one ray_differential_t and one
// weight of 4 floats. 4-wide sensors read per packet 4 u values then 4 v values for film
// and lens, 4 times, and write one RTCRay4 at rays + i·stride, one ray_differential4_t
// (through `differentials`, reinterpreted) and 3 × 4 (rgb) or 4 × 4 (four wavelengths)
// weight floats. Callers use a stride of 48 (bare rays) or 80 (rays with room for the hit).
//
// A ray that the camera cannot make (a degenerate window, a lens focused at distance 0, a
// camera that was never updated) is written as an invalid ray: origin and direction 0,
// far -inf (so that no query can hit anything), mask 0 and weight 0. No NaN leaves a sensor.

#include "vorta_ns.h"

#include <cstddef>
#include <cstdint>

namespace VORTA_NS {

// The x- and y-offset rays of one ray (one pixel further in film u and in film v); the
// fourth float of each vector is unused.
struct alignas(16) ray_differential_t {
    float origin_x[4];
    float direction_x[4];
    float origin_y[4];
    float direction_y[4];
};
static_assert(sizeof(ray_differential_t) == 64);

// The same for a packet of four rays: each vector as x of the four rays, then y, then z.
struct alignas(16) ray_differential4_t {
    float origin_x[3][4];
    float direction_x[3][4];
    float origin_y[3][4];
    float direction_y[3][4];
};
static_assert(sizeof(ray_differential4_t) == 192);

struct ray_batch_t {
    const float* film = nullptr;
    const float* lens = nullptr;
    const float* time = nullptr;
    std::byte* rays = nullptr;
    std::uint64_t stride = 48;
    ray_differential_t* differentials = nullptr;
    float* weights = nullptr;
    std::uint64_t count = 0; // rays, or packets of four for the 4-wide sensors
    void* context = nullptr; // the caller's; the camera's sensors do not read it
};

// True for a ray record that a sensor marked invalid (far below near).
inline bool is_invalid_ray(float tnear, float tfar) noexcept { return !(tfar >= tnear); }

} // namespace VORTA_NS
