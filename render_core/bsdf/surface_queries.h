#pragma once

// The query records of normal mapping and surface emission. Every field points to storage
// of the caller.

#include "vorta_ns.h"

#include "bsdf/bsdf.h"
#include "bsdf/spectrum.h"

namespace VORTA_NS {

struct path_context_t;
struct surface_record_t;

// i_normal_displacement_t::make_frame: the shading frame of the BSDF made at `hit`.
struct normal_displacement_query_t {
    const surface_record_t* hit;
    bsdf_frame_t* frame;     // out
    path_context_t* context; // handed on to the textures
};

// i_surface_emission_t::emit: the radiance leaving the hit in `direction`.
struct emission_query_t {
    const surface_record_t* hit;
    const float4* direction; // world space, away from the surface
    rgb_spec* radiance;      // out
    path_context_t* context; // handed on to the textures
};

} // namespace VORTA_NS
