#pragma once

// The records of the scene's two light queries. The caller fills the inputs; the scene
// writes the outputs. The emitter key is (primitive with bit 31 for a back face,
// geometry index, instance id); (0, 0, 0) is the environment.

#include "vorta_ns.h"

#include "math/vec.h"
#include "simd/float4.h"
#include "sys/memory_pool.h"

#include <cstdint>

namespace VORTA_NS {

struct surface_record_t;

struct emitter_key_t {
    std::uint32_t primitive = 0;
    std::uint32_t geometry = 0;
    std::uint32_t instance = 0;
};

// The bounce's pre-sampled environment direction, as the integrators draw it.
struct environment_direction_t {
    simd::float4 direction; // unit, world space
    simd::float4 weight;    // radiance over density
    float pdf = 0;          // solid angle
};

struct scene_light_sample_t {
    // inputs
    simd::float4 position;
    simd::float4 normal;     // the offset normal; ignored without one
    bool has_normal = false; // false for a point in a medium
    std::int32_t flags = 0;  // the scatter kind, for the light sampler's importance
    float u_select = 0;      // picks the emitter
    math::vec2f u_point;     // picks the point on it
    const environment_direction_t* environment = nullptr;
    sys::sample_pool* pool = nullptr;
    // outputs
    simd::float4 direction;
    float distance = 0;
    simd::float4 weight; // radiance over density
    float pdf = 0;
    bool is_delta = false;
    emitter_key_t key;
    bool valid = false;
};

struct scene_emission_pdf_t {
    // inputs: the previous path vertex and the hit
    simd::float4 position;
    simd::float4 normal;
    bool has_normal = false;
    std::int32_t flags = 0;
    const surface_record_t* hit = nullptr;
    simd::float4 direction; // of the ray that reached the hit
    sys::sample_pool* pool = nullptr;
    // outputs
    simd::float4 radiance;
    float pdf = 0;
    bool valid = false;
};

} // namespace VORTA_NS
