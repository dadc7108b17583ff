#pragma once

#include "vorta_ns.h"

#include "base/light.h"
#include "simd/float4.h"

namespace VORTA_NS {

// An isotropic emitter at the origin of its node's transform (the first time sample: a
// point light shows no motion blur). Every sample toward it is a delta sample with
// probability 1; a ray can never hit it. Emission and the on switch are read once, at
// construction; a parameter change reaches the light through a new light.
class point_light_t final : public light_t {
public:
    // Reads `_emission_power_` (float, 1), `_emission_color_` (vec3f, (1, 1, 1)) and `_on_`
    // (bool, true); a missing key or a value of another type gives the default.
    static void create(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                       const plexo::any_map& params, const plexo::iptr<i_transform_t>& transform);

    // One unoriented record at the light's position while on, none while off.
    void add_emission(i_scene_t& scene, std::vector<emitter_record_t>& records) override;
    // Inverse-square weight toward the light. A shading point at the light's position has
    // no direction toward it: the sample is invalid with a zero weight.
    void sample_emitter(const light_sample_query_t& query) override;
    void eval_emitter(const light_eval_query_t& query) override { *query.valid = false; }
    void sample_emission(const emission_sample_query_t& query) override { *query.valid = false; }
    void eval_emission(const emission_pdf_query_t& query) override { *query.valid = false; }

    const simd::float4& emission() const noexcept { return m_emission; }
    bool on() const noexcept { return m_on; }

private:
    point_light_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                  const plexo::iptr<i_transform_t>& transform);

    simd::float4 position() const noexcept;

    simd::float4 m_emission; // radiant intensity per channel: power × colour
    bool m_on = true;
};

} // namespace VORTA_NS
