#pragma once

// Normal mapping: the shading normal of a hit replaced by a tangent-space normal m read
// from a texture, n' = m.x·s + m.y·t + m.z·n in the hit's frame, turned to the side of the
// geometric normal. The new tangent is the hit's tangent made orthogonal to n'
// (Gram–Schmidt), which keeps the frame aligned with the surface's parametrisation; where
// the tangent is (nearly) parallel to n' the hit's bitangent, and failing that any
// perpendicular, takes its place. The frame is orthonormal and right-handed.

#include "base/i_displacement.h"
#include "base/i_texture.h"
#include "base/param.h"
#include "bsdf/bsdf.h"

namespace VORTA_NS {

struct surface_record_t;

// The frame (s, t, n') built from the hit's tangent and bitangent around a unit normal n'.
bsdf_frame_t frame_around(const float4& n, const surface_record_t& hit) noexcept;

class normal_mapping_t final : public param_t, public i_normal_displacement_t {
public:
    static plexo::iptr<i_param_t> create(const plexo::iptr<i_surface_normal_t>& normal);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    void make_frame(normal_displacement_query_t& query) override;

private:
    explicit normal_mapping_t(const plexo::iptr<i_surface_normal_t>& normal) : m_normal(normal) {}

    plexo::iptr<i_surface_normal_t> m_normal;
};

} // namespace VORTA_NS
