#pragma once

// The query records of the texture and mapping interfaces. A lookup writes only through the
// record's result pointers; the context (the caller's per-thread shading context) is handed
// on to mappings and sub-textures and never read by a texture.
//
// Coordinates are (u, v); a footprint is the four derivatives of (u, v) along the two screen
// directions, (du/dx, dv/dx, du/dy, dv/dy), which choose the mip level (all zero: the finest).
// Colour results are four floats: red, green, blue and a fourth lane of no meaning.

#include "vorta_ns.h"

#include "simd/float4.h"

namespace VORTA_NS {

struct path_context_t;
struct surface_record_t;

// i_2d_numeric_t::lookup: values in, the float result out.
struct tex2d_query_t {
    float uv[2];
    alignas(16) float footprint[4];
    float* value;
    path_context_t* context;
};

// i_2d_numeric_t::lookup_derivatives (value: one float; derivatives: d/du, d/dv) and
// i_2d_spectrum_t::lookup_spectrum (value: four floats; derivatives unused).
struct tex2d_ref_query_t {
    const float* uv;
    const float* footprint;
    float* value;
    float* derivatives;
    path_context_t* context;
};

// The surface lookups: value is one float (numeric) or four floats (spectrum, normal).
struct tex_surface_query_t {
    const surface_record_t* hit;
    float* value;
    path_context_t* context;
};

// i_2d_samplable_t::sample (uv receives u, v) and i_latlong_samplable_t::sample (uv receives
// u, v and the density).
struct sample_2d_query_t {
    const float* numbers; // two uniform numbers in [0, 1)
    float* uv;
    path_context_t* context;
};

// The density of a point under a texture's sampling distribution.
struct pdf_2d_query_t {
    const float* uv;
    float* density;
    path_context_t* context;
};

// i_uvw_mapping_t::map: the point with translation, the derivatives without; inputs and
// outputs may be the same vectors.
struct uvw_mapping_query_t {
    const simd::float4* p_in;
    const simd::float4* d1_in;
    const simd::float4* d2_in;
    simd::float4* p_out;
    simd::float4* d1_out;
    simd::float4* d2_out;
    path_context_t* context;
};

// i_uvw_mapping_t::map_gradient: a gradient taken back through the mapping (its inverse).
struct gradient_mapping_query_t {
    const simd::float4* in;
    simd::float4* out;
    path_context_t* context;
};

// i_surface_uvw_mapping_t::map: the hit's texture coordinates and their screen derivatives.
struct surface_mapping_query_t {
    const surface_record_t* hit;
    simd::float4* p;
    simd::float4* dx;
    simd::float4* dy;
    path_context_t* context;
};

} // namespace VORTA_NS
