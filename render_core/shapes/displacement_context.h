#pragma once

// What Embree's displacement function and a displaced mesh's hit computation hand to the
// displacement object: the context record a shape gives out through
// i_rtc_geometry_t::get_displacement_context, and the query records of
// i_vertex_displacement_t (base/i_displacement.h).

#include "vorta_ns.h"

#include "rtc/embree.h"
#include "simd/float4.h"

#include <cstdint>

namespace VORTA_NS {

struct i_vertex_displacement_t;

// The texture-evaluation context of a displacement lookup outside any path: all zero.
struct texture_context_t {
    void* words[3] = {nullptr, nullptr, nullptr};
    std::int32_t flags = 0;
};

struct displacement_context_t {
    i_vertex_displacement_t* displacement = nullptr; // not owned
    RTCDisplacementFunctionN displacement_fn = nullptr;
    std::int32_t uv_slot = -1; // vertex-attribute slot of the uv set looked up
    float scale = 1.0f;        // multiplies every height
    texture_context_t texture_context;
};

// The record of shapes without displacement (spheres, planes, hair, instances): never
// changes.
const displacement_context_t& default_displacement_context() noexcept;

// The displacement at one surface point. shape, prim_id and time_step identify the point
// for the caller; the displacement objects do not read them.
struct displacement_query_t {
    const void* shape;
    const std::uint32_t* prim_id;
    const std::uint32_t* time_step;
    const float* uv;            // two floats
    const simd::float4* normal; // unit
    simd::float4* offset;       // out: height · normal
    const void* context;
};

// The displacement and its derivatives with respect to the texture coordinates s, t.
struct displacement_derivatives_query_t {
    const void* shape;
    const std::uint32_t* prim_id;
    const std::uint32_t* time_step;
    const float* uv;
    const simd::float4* normal;
    simd::float4* offset;    // out: h · n
    simd::float4* offset_du; // out: ∂h/∂s · n
    simd::float4* offset_dv; // out: ∂h/∂t · n
    const void* context;
};

} // namespace VORTA_NS
