#pragma once

// What guiding takes from a path: the scattering vertices of a guided path, handed to the
// SD-tree when the path ends. The integrators fill them; guiding includes nothing of theirs.

#include "vorta_ns.h"

#include "simd/float4.h"

namespace VORTA_NS {

namespace path_guiding {
class d_tree_wrapper_t;
}

// A scattering vertex of a guided path, handed to the SD-tree when the path ends.
struct path_vertex_t {
    simd::float4 origin;
    simd::float4 voxel_size;
    simd::float4 direction;  // the sampled wi
    simd::float4 throughput; // after this vertex's weight
    simd::float4 bsdf_value; // BSDF times cosine for direction
    simd::float4 radiance;   // light found after this vertex
    float wo_pdf = 0;
    float bsdf_pdf = 0;
    float d_tree_pdf = 0;
    bool is_delta = false; // the sampled lobe was specular or straight
    path_guiding::d_tree_wrapper_t* leaf = nullptr;
};

} // namespace VORTA_NS
