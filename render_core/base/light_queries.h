#pragma once

// The records of pointers through which the scene and the emitters exchange light samples
// and evaluations. The caller owns everything they point to.

#include "vorta_ns.h"

#include "math/vec.h"
#include "simd/float4.h"

#include <cstdint>

namespace VORTA_NS {

struct surface_record_t;

struct direction_pdf_t {
    simd::float4 direction; // unit, world space
    float pdf = 0;          // solid angle
};

// Next-event sample towards a point (the first light-sampling query of an instance).
struct light_sample_query_t {
    const simd::float4* position;
    const math::vec2f* light_uv;
    const std::int32_t* shape;      // the chosen emitter record's shape
    const std::uint32_t* primitive; // its primitive, bit 31 for a back face
    surface_record_t* surface;
    direction_pdf_t* direction;
    float* distance;
    simd::float4* weight; // radiance over pdf
    bool* is_delta;
    bool* valid;
    void* pool; // the thread's scratch allocator
};

// Emission arriving along a ray that hit an emitter (the second query).
struct light_eval_query_t {
    const simd::float4* position;
    const surface_record_t* surface;
    const simd::float4* direction;
    simd::float4* radiance;
    float* pdf;
    bool* valid;
    void* pool;
};

// Sampling an emitted ray (the third query): a point on the chosen emitter record's
// primitive, a direction leaving it, and the radiance over the product of the two
// densities. Emitters without emitted rays answer it as invalid.
struct emission_sample_query_t {
    const math::vec2f* position_uv;  // picks the point
    const math::vec2f* direction_uv; // picks the side and the direction
    surface_record_t* surface;
    direction_pdf_t* direction; // out: the direction and its solid-angle density
    float* area_pdf;
    simd::float4* weight; // radiance over (area density · direction density)
    bool* valid;
    void* pool;
    const std::int32_t* shape = nullptr;      // the chosen emitter record's shape
    const std::uint32_t* primitive = nullptr; // its primitive (bit 31, the side, is not read)
};

// The densities of having emitted a ray from `surface` in `direction` (the fourth query),
// and the radiance it carries.
struct emission_pdf_query_t {
    const surface_record_t* surface;
    const simd::float4* direction; // leaving the surface
    float* area_pdf;
    float* direction_pdf;
    bool* valid;
    void* pool;
    simd::float4* radiance = nullptr; // out, when given
};

} // namespace VORTA_NS
