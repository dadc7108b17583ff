#pragma once

// A scene-graph hair node as one Embree curve geometry. The node holds the seven curve
// arrays; they reach Embree without a copy and never change while the node lives (the
// shape keeps a reference to it). The node's `_primitive_type_` names the curve type
// (`_catmull_rom_round_`, `_bezier_flat_`, ...), read again at every build.

#include "vorta_ns.h"

#include "shapes/hair_base.h"

#include "scenix/node.h"

namespace VORTA_NS {

class hair_t final : public hair_base_t {
public:
    // `node` must answer scenix::iid_hair; `filter_source` may be empty. Prints
    // "Hair Size: " and the arrays' byte count.
    static void create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                       const plexo::iptr<plexo::i_unknown_t>& filter_source);

    // Nothing to build (no vertices or no indices, an unknown curve type) leaves no
    // geometry; a missing `_primitive_type_` throws plexo::key_not_found.
    void build(i_device_t& device) override;

    curve_arrays_ref_t curve_arrays() const override;

private:
    hair_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source);
    ~hair_t() override;

    plexo::iptr<scenix::i_hair_t> m_node;
    const std::vector<scenix::math::vec4f>* m_vertices;
    const std::vector<scenix::math::vec4f>* m_tangents;
    const std::vector<scenix::math::vec3fa>* m_normals;
    const std::vector<scenix::math::vec3fa>* m_normal_derivatives;
    const std::vector<scenix::math::vec2f>* m_curve_uvs;
    const std::vector<std::uint32_t>* m_indices;
    const std::vector<std::uint32_t>* m_curve_ids;
};

} // namespace VORTA_NS
