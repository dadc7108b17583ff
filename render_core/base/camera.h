#pragma once

#include "vorta_ns.h"

#include "base/i_camera.h"
#include "base/instance_state.h"

namespace VORTA_NS {

// Base of the cameras: i_camera_t (primary), then i_instance_t. A camera emits nothing,
// is never hit and answers every light-sampling query as invalid; update, the matrices
// and set_params (which merges) are the concrete camera's.
class camera_t : public i_camera_t, public instance_state_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    void add_emission(i_scene_t& scene, std::vector<emitter_record_t>& records) override {}
    bool escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override { return false; }
    void sample_emitter(const light_sample_query_t& query) override { *query.valid = false; }
    void eval_emitter(const light_eval_query_t& query) override { *query.valid = false; }
    void sample_emission(const emission_sample_query_t& query) override { *query.valid = false; }
    void eval_emission(const emission_pdf_query_t& query) override { *query.valid = false; }

protected:
    camera_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
             const plexo::iptr<i_transform_t>& transform)
        : instance_state_t(node, params, transform)
    {
    }

private:
    long m_count = 0;
};

} // namespace VORTA_NS
