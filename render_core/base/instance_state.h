#pragma once

#include "vorta_ns.h"

#include "base/i_instance.h"
#include "base/i_material.h"

namespace VORTA_NS {

// The state every placed object keeps (cameras, lights, shape instances) and the
// accessors of i_instance_t over it. Counting, query_interface and the emission and hit
// operations are the subclasses'.
class instance_state_t : public i_instance_t {
public:
    const path_node_list& get_path_nodes() override { return m_path_nodes; }
    const plexo::any_map& get_params() override { return m_params; }
    const plexo::iptr<plexo::i_unknown_t>& get_object() override { return m_object; }
    const material_list& get_materials() override { return m_materials; }
    void set_materials(const material_list& materials) override { m_materials = materials; }
    const flag_list& get_flags() override { return m_flags; }
    void set_flags(const flag_list& flags) override { m_flags = flags; }
    const plexo::iptr<i_transform_t>& get_transform() override { return m_transform; }
    void set_transform(const plexo::iptr<i_transform_t>& transform) override { m_transform = transform; }

protected:
    // Keeps the node, copies the map and takes a reference to the transform.
    instance_state_t(const std::shared_ptr<scenix::path_node_t>& node, const plexo::any_map& params,
                     const plexo::iptr<i_transform_t>& transform);
    instance_state_t(const instance_state_t&) = delete;
    instance_state_t& operator=(const instance_state_t&) = delete;

    path_node_list m_path_nodes;
    plexo::iptr<plexo::i_unknown_t> m_object;
    material_list m_materials;
    flag_list m_flags;
    plexo::any_map m_params;
    plexo::iptr<i_transform_t> m_transform;
};

} // namespace VORTA_NS
