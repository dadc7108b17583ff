#pragma once

#include "vorta_ns.h"

#include "base/environment.h"
#include "base/i_texture.h"
#include "textures/i_samplable.h"

namespace VORTA_NS {

// The environment light of a latitude-longitude picture, sampled in proportion to the
// picture's importance distribution. Its transform is the node's first time sample turned
// by `_inclination_` degrees about the horizontal axis under the picture's bright centre,
// so that a positive inclination raises that centre toward +z.
//
// Directions: local (x, y, z) has θ = acos z, φ = atan2(y, x) ∈ [0, 2π), u = φ / 2π,
// v = 1 - θ / π. A density p_uv over the unit square is p_uv / (2π² sin θ) per solid angle.
class hdri_environment_t final : public environment_t {
public:
    static void create(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                       const plexo::any_map& params, const plexo::iptr<i_transform_t>& transform,
                       const plexo::iptr<i_2d_spectrum_t>& texture, const plexo::iptr<i_latlong_samplable_t>& sampling);

    float get_power() override { return m_texture->mean(); }
    // One environment record over the scene's bounds (the scene keeps it out of the light
    // BVH; the environment is chosen through get_power).
    void add_emission(i_scene_t& scene, std::vector<emitter_record_t>& records) override;
    void set_transform(const plexo::iptr<i_transform_t>& transform) override { apply_inclination(transform); }
    void sample_emitter(const light_sample_query_t& query) override;
    void eval_emitter(const light_eval_query_t& query) override;
    void sample_emission(const emission_sample_query_t&) override {}
    void eval_emission(const emission_pdf_query_t&) override {}

    // Replaces the transform by the first time sample of `transform` turned by the
    // inclination of the parameter copy.
    void apply_inclination(const plexo::iptr<i_transform_t>& transform);

private:
    hdri_environment_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                       const plexo::iptr<i_transform_t>& transform, const plexo::iptr<i_2d_spectrum_t>& texture,
                       const plexo::iptr<i_latlong_samplable_t>& sampling);

    simd::float4 radiance(const float* uv, const float* footprint, void* pool) const;

    plexo::iptr<i_2d_spectrum_t> m_texture;
    plexo::iptr<i_latlong_samplable_t> m_sampling;
};

} // namespace VORTA_NS
