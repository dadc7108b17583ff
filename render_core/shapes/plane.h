#pragma once

// A scene-graph plane: the rectangle |x| ≤ width/2, |y| ≤ height/2 of the object's z = 0
// plane, front side +z, traced analytically as an Embree user geometry with one
// primitive. The point (x, y, 0) has u = x/width + 0.5 and v = y/height + 0.5.

#include "vorta_ns.h"

#include "shapes/sphere_plane_base.h"

namespace VORTA_NS {

class plane_t final : public sphere_plane_base_t {
public:
    // `node` answers scenix::iid_plane; its `_width_` and `_height_` (floats, else 1) are
    // read once.
    static void create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                       const plexo::iptr<plexo::i_unknown_t>& filter_source,
                       const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);

    float width() const noexcept { return m_width; }
    float height() const noexcept { return m_height; }

    void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;
    void add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list) override;
    void sample_solid_angle(const solid_angle_sample_query_t& query) override;
    void pdf_solid_angle(const solid_angle_pdf_query_t& query) override;
    void sample_area(const area_sample_query_t& query) override;
    void pdf_area(const area_pdf_query_t& query) override;

    // The world-space area under `matrix`: width·height·|Lx × Ly|.
    float area(const math::affine& matrix) const noexcept;

private:
    plane_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
            const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);

    RTCBoundsFunction bounds_function() const noexcept override { return &bounds; }
    RTCIntersectFunctionN intersect_function() const noexcept override { return &intersect; }
    RTCOccludedFunctionN occluded_function() const noexcept override { return &occluded; }

    static void bounds(const RTCBoundsFunctionArguments* args);
    static void intersect(const RTCIntersectFunctionNArguments* args);
    static void occluded(const RTCOccludedFunctionNArguments* args);

    // The candidate hit of the ray (o, d) within [tnear, tfar]; false when it misses.
    bool candidate(const float o[3], const float d[3], float tnear, float tfar, float& t, RTCHit& hit) const noexcept;
    void fill_sample(const math::affine& matrix, const math::vec2f& xi, std::uint32_t prim,
                     surface_record_t& record) const noexcept;

    float m_width = 1.0f, m_height = 1.0f;
    float m_inv_width = 1.0f, m_inv_height = 1.0f;
};

} // namespace VORTA_NS
