#pragma once

// The records of pointers through which the light code samples a shape's primitives and
// asks for their densities. Every point and record is in world space; `matrix` places the
// shape (object to world). The caller owns everything they point to.

#include "vorta_ns.h"

#include "base/light_queries.h"
#include "math/affine.h"
#include "math/vec.h"
#include "simd/float4.h"

#include <cstdint>

namespace VORTA_NS {

struct surface_record_t;

// A point on primitive `prim_id` as seen from `reference`; `direction` gets the unit
// direction to it and its solid-angle density.
struct solid_angle_sample_query_t {
    const math::affine* matrix;
    const simd::float4* reference;
    const std::uint32_t* prim_id;
    const math::vec2f* samples; // in [0, 1)²
    surface_record_t* surface;  // out
    direction_pdf_t* direction; // out
    float* distance;            // out
    bool* is_delta;             // out: false for every shape
    bool* valid;                // out
};

// The solid-angle density at `reference` of having sampled `surface` along `direction`.
struct solid_angle_pdf_query_t {
    const math::affine* matrix;
    const simd::float4* reference;
    const surface_record_t* surface;
    const simd::float4* direction; // unit, from the reference point
    float* pdf;                    // out
    bool* valid;                   // out
};

// A point on primitive `prim_id`, uniform by area.
struct area_sample_query_t {
    const math::affine* matrix;
    const std::uint32_t* prim_id;
    const math::vec2f* samples;
    surface_record_t* surface; // out
    float* pdf;                // out: area density
    bool* is_delta;            // out: false for every shape
    bool* valid;               // out
};

struct area_pdf_query_t {
    const math::affine* matrix;
    const surface_record_t* surface;
    float* pdf;  // out
    bool* valid; // out
};

} // namespace VORTA_NS
