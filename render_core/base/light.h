#pragma once

#include "vorta_ns.h"

#include "base/instance_state.h"

namespace VORTA_NS {

// Base of the lights and environments. It answers only i_instance_t (not iid_unknown).
// add_emission and the four light-sampling queries are the concrete lights'.
class light_t : public instance_state_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    // Replaces the parameter copy (no merge).
    void set_params(const plexo::any_map& params) override;
    bool escape(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override { return false; }

protected:
    light_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
            const plexo::iptr<i_transform_t>& transform)
        : instance_state_t(node, params, transform)
    {
    }

private:
    long m_count = 0;
};

} // namespace VORTA_NS
