#pragma once

// The affine placement of texture coordinates: p' = M3·p + t for points, M3·d for their
// derivatives, and the inverse linear part M3⁻¹ for gradients taken back to the caller's
// coordinates. The uv set index is kept but not read (a hit has one set of coordinates).

#include "vorta_ns.h"

#include "base/param.h"
#include "math/affine.h"
#include "textures/i_uvw_mapping.h"

#include <cstdint>

namespace VORTA_NS {

class uvw_mapping_t final : public param_t, public i_uvw_mapping_t, public i_surface_uvw_mapping_t {
public:
    // out receives the mapping holding one reference. A singular matrix (a scale of 0)
    // maps points normally; its gradients become 0.
    static void create(plexo::iptr<i_param_t>& out, const math::affine& matrix, std::int32_t uv_index);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    void map(const uvw_mapping_query_t& query) override;
    void map_gradient(const gradient_mapping_query_t& query) override;
    void map(const surface_mapping_query_t& query) override;

    const math::affine& matrix() const { return m_matrix; }
    std::int32_t uv_index() const { return m_uv_index; }

private:
    uvw_mapping_t(const math::affine& matrix, std::int32_t uv_index);

    math::affine m_matrix;
    math::affine m_inverse;
    std::int32_t m_uv_index;
};

// The scene's placement of a uv mapping node: M(p) = R·S·(p - c) + c + T about the centre
// c = (0.5, 0.5, 0) of the unit square, with S = diag(sx, sy, 1), R the counter-clockwise
// rotation about w by `rotation_degrees` and T = (tx, ty, 0).
math::affine uv_placement(float sx, float sy, float rotation_degrees, float tx, float ty);

} // namespace VORTA_NS
