#pragma once

// A scene-graph sphere of radius r centred at the object origin, traced analytically as an
// Embree user geometry with one primitive. The point in unit direction n is r·n; its
// parameters are u = φ/2π (φ = atan2(n.y, n.x) in [0, 2π)) and v = acos(n.z)/π.

#include "vorta_ns.h"

#include "shapes/sphere_plane_base.h"

namespace VORTA_NS {

class sphere_t final : public sphere_plane_base_t {
public:
    // `node` answers scenix::iid_sphere; its `_radius_` (a float, else 1) is read once.
    static void create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                       const plexo::iptr<plexo::i_unknown_t>& filter_source,
                       const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);

    float radius() const noexcept { return m_radius; }

    void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;
    void add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list) override;
    void sample_solid_angle(const solid_angle_sample_query_t& query) override;
    void pdf_solid_angle(const solid_angle_pdf_query_t& query) override;
    void sample_area(const area_sample_query_t& query) override;
    void pdf_area(const area_pdf_query_t& query) override;

    // The world-space area under `matrix` (4πr² times the mean area scale over the sphere).
    float area(const math::affine& matrix) const noexcept;

private:
    sphere_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
             const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);

    RTCBoundsFunction bounds_function() const noexcept override { return &bounds; }
    RTCIntersectFunctionN intersect_function() const noexcept override { return &intersect; }
    RTCOccludedFunctionN occluded_function() const noexcept override { return &occluded; }

    static void bounds(const RTCBoundsFunctionArguments* args);
    static void intersect(const RTCIntersectFunctionNArguments* args);
    static void occluded(const RTCOccludedFunctionNArguments* args);

    // The area density of the world point with world normal n_w.
    float area_pdf(const math::affine& matrix, const simd::float4& n_w) const noexcept;
    // The sampled point for ξ: the record and the world normal.
    void fill_sample(const math::affine& matrix, const math::vec2f& xi, std::uint32_t prim,
                     surface_record_t& record) const noexcept;

    float m_radius = 1.0f;
    float m_inv_radius = 1.0f;
};

} // namespace VORTA_NS
