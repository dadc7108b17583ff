#pragma once

#include "vorta_ns.h"

#include "base/environment.h"

namespace VORTA_NS {

// An environment that emits nothing: power 0, no emitter record, every sample invalid,
// and every direction evaluates to zero radiance with zero density (valid, so that a ray
// leaving the scene simply finds black). Rays that leave the scene still get the
// environment's hit record through escape.
class null_environment_t final : public environment_t {
public:
    static void create(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                       const plexo::iptr<i_transform_t>& transform);

    float get_power() override { return 0.0f; }
    void add_emission(i_scene_t&, std::vector<emitter_record_t>&) override {}
    void sample_emitter(const light_sample_query_t& query) override { *query.valid = false; }
    void eval_emitter(const light_eval_query_t& query) override;
    void sample_emission(const emission_sample_query_t& query) override { *query.valid = false; }
    void eval_emission(const emission_pdf_query_t& query) override;

private:
    null_environment_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::iptr<i_transform_t>& transform)
        : environment_t(node, {}, transform)
    {
    }
};

} // namespace VORTA_NS
