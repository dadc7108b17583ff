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

// The probability of drawing a vertex's direction from its BSDF rather than from the leaf's
// distribution: the leaf's learned fraction, bounded below twice, so that a guided bounce
// never weighs a BSDF direction more than a few times what BSDF sampling alone would
// (f / (s·p_bsdf + (1 − s)·p_guide) <= f / (s·p_bsdf)):
//  - by `min_bsdf_fraction` everywhere: the learned fraction may reach e^−20, and where the
//    leaf's distribution has no mass (quadrants no record reached) nothing else bounds it;
//  - by 1 − α² for lobes of GGX width α = roughness²: the distribution holds the light
//    arriving at a region from every side, not a lobe that follows wo, so a narrow glossy
//    lobe meets a guided direction about as rarely as its share of the sphere, and through
//    a dielectric, whose paths bounce many times, every bounce with s = ½ doubled the
//    weight of the paths that carry the light.
// The bound depends on the vertex alone, never on the direction drawn: the mixture stays
// unbiased.
inline constexpr float min_bsdf_fraction = 0.25f;
float bsdf_sampling_fraction(float learned, float roughness);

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
