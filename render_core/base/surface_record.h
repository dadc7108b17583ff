#pragma once

// One surface point, hit or sampled. Shapes fill it in object space, shape instances carry
// it to world space, the integrators add the ray differentials. A plain value, copied as a
// whole; vectors are four floats whose fourth lane nothing reads.

#include "vorta_ns.h"

#include "simd/float4.h"

#include <cstdint>

namespace VORTA_NS {

struct i_instance_t;
struct i_material_t;

struct surface_record_t {
    float u = 0, v = 0;      // surface parameters (or the two sample values of a sampled point)
    simd::float4 p;          // position
    simd::float4 dpdu, dpdv; // position derivatives
    simd::float4 ng;         // geometric normal
    simd::float4 uv;         // texture coordinates (x, y used)
    simd::float4 s, t;       // shading tangent and bitangent
    simd::float4 ns;         // shading normal
    simd::float4 dndu, dndv; // shading-normal derivatives
    simd::float4 dpdx, dpdy; // ray-differential offsets of the position
    simd::float4 duv_dxy;    // du/dx, dv/dx, du/dy, dv/dy
    float error_scale = 0;   // magnitude for offsetting new rays
    std::uint32_t prim_id = 0;
    std::uint32_t geom_id = 0; // the shape's index in its group
    std::uint32_t inst_id = 0; // Embree instance id
    i_instance_t* instance = nullptr;
    i_material_t* material = nullptr;
};

} // namespace VORTA_NS
