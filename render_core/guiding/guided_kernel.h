#pragma once

// The path kernel's guiding steps: drawing a direction from a leaf's distribution,
// training a leaf with a next-event estimate, and handing a finished path's vertices to
// the SD-tree. Recording positions are jittered over the leaf's extent (a stochastic
// spatial filter) with the worker sampler's 3-D points and clamped to the tree's box.

#include "vorta_ns.h"

#include "bsdf/bsdf.h"
#include "guiding/path_vertex.h"
#include "guiding/sd_tree.h"
#include "simd/float4.h"

#include <vector>

namespace VORTA_NS {
struct i_sampler_t;
struct surface_record_t;
} // namespace VORTA_NS

namespace VORTA_NS::path_guiding {

struct guide_sample_t {
    simd::float4 wi;
    simd::float4 f; // BSDF value times cosine for wi
    float bsdf_pdf = 0;
    float d_tree_pdf = 0;
    std::uint32_t flags = 0; // 0x11 on the side of wo, else 0x12
    float roughness = 1;
    bsdf_frame_t frame;
};

// A direction from the leaf's sampling distribution (uniform while it has learned nothing),
// evaluated by the BSDF; false when the BSDF cannot evaluate it.
bool sample_guide(const i_bsdf& bsdf, const surface_record_t& hit, const simd::float4& wo, const d_tree_wrapper_t& leaf,
                  i_sampler_t& sampler, guide_sample_t& out);

// The leaf that records for a vertex at `position` whose own leaf has extent `voxel_size`.
d_tree_wrapper_t* jittered_leaf(sd_tree_t& tree, const simd::float4& position, const simd::float4& voxel_size,
                                i_sampler_t& sampler);

// Next-event training: the light E = w·D ⊙ T ⊙ Le that arrived along wi (D = f ⊙ throughput
// / p_l) becomes the incident radiance H = E / D, recorded as irradiance with weight ½;
// with `train` the sampling fraction learns from it too.
void record_direct_light(sd_tree_t& tree, const simd::float4& position, const simd::float4& voxel_size,
                         i_sampler_t& sampler, const simd::float4& wi, const simd::float4& E, const simd::float4& D,
                         const simd::float4& f, float light_pdf, float bsdf_pdf, float d_tree_pdf, bool train);

// From the last vertex to the first: each vertex's radiance gains what was found after it,
// and vertices with finite, non-negative values record the light they received (and, with
// `train`, train the sampling fraction).
void commit_vertices(sd_tree_t& tree, std::vector<path_vertex_t>& vertices, i_sampler_t& sampler, bool train);

} // namespace VORTA_NS::path_guiding
