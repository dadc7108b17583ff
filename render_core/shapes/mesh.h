#pragma once

// A scene-graph mesh as an Embree geometry: a triangle or quad mesh, or, with a
// tessellation rate above 1, a subdivision surface that the material's displacement may
// move. The node's arrays reach Embree without a copy and must not change while the
// geometry lives (scene-graph nodes never change).
//
// Primitive i of a triangle mesh has the corners indices[3i..3i+2]; its front side is the
// one (P1 − P0) × (P2 − P0) points to. Attribute set 0 holds the front texture
// coordinates, set 1 (when present) the back ones.

#include "vorta_ns.h"

#include "base/i_displacement.h"
#include "shapes/rtc_shape.h"

#include "plexo/ustring.h"
#include "scenix/node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VORTA_NS {

class mesh_t final : public rtc_shape_t {
public:
    // `node` must answer scenix::iid_mesh; `filter_source` may be empty; `displacement`
    // must not be (the null displacement when the material has none).
    static void create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                       const plexo::iptr<plexo::i_unknown_t>& filter_source,
                       const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);

    // i_shape_t
    void fill_surface_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) override;
    void add_emitters(const math::affine& matrix, std::vector<emitter_primitive_t>& list) override;
    void sample_solid_angle(const solid_angle_sample_query_t& query) override;
    void pdf_solid_angle(const solid_angle_pdf_query_t& query) override;
    void sample_area(const area_sample_query_t& query) override;
    void pdf_area(const area_pdf_query_t& query) override;
    std::uint64_t memory_size() override { return m_memory_size; }

    // i_rtc_geometry_t
    void build(i_device_t& device) override;
    void release_geometry() override;
    RTCGeometry get_geometry() override { return m_geometry; }
    void commit() override;
    const displacement_context_t* get_displacement_context() override { return &m_context; }

    // What the last build made: an RTCGeometryType, or −1 before the first build.
    std::int32_t rtc_type() const noexcept { return m_rtc_type; }
    const std::vector<std::uint32_t>& welded_indices() const noexcept { return m_welded_indices; }
    const std::vector<std::uint32_t>& face_sizes() const noexcept { return m_face_sizes; }

    // Why the node's arrays cannot be handed to Embree (an index outside an array it
    // selects from), or empty when they can.
    static std::string check_arrays(const std::vector<std::uint32_t>& indices, std::size_t position_count,
                                    std::size_t normal_count,
                                    const std::vector<std::vector<scenix::math::vec4f>>& sets);

private:
    mesh_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
           const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation);
    ~mesh_t() override;

    void make_geometry(RTCDevice device);
    void set_buffers(RTCDevice device);
    void set_subdivision_topology(RTCDevice device);

    struct world_triangle_t;
    // Triangle `prim` placed by `matrix`; false for a primitive the mesh does not have.
    bool triangle_of(std::uint32_t prim, const math::affine& matrix, world_triangle_t& t) const noexcept;
    // Attribute set `set` at the point Q2 + w0·(Q0 − Q2) + w1·(Q1 − Q2) of triangle `prim`;
    // zero when the set is missing or empty.
    simd::float4 sampled_uv(std::uint32_t prim, std::size_t set, float w0, float w1) const noexcept;

    void fill_triangle_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const;
    void fill_subdivision_record(const RTCRay& ray, const RTCHit& hit, surface_record_t& record) const;

    // Corners per face of the node's index array: 3 or 4.
    unsigned face_size() const noexcept { return m_quads ? 4u : 3u; }
    // Triangles that sampling and emitters may read: none for quads or bad index arrays.
    std::size_t triangle_count() const noexcept { return m_quads || !m_fault.empty() ? 0 : m_indices->size() / 3; }
    bool has_set(std::size_t i) const noexcept
    {
        return m_attribute_sets->size() > i && !(*m_attribute_sets)[i].empty();
    }

    plexo::iptr<scenix::i_mesh_t> m_node;
    const std::vector<std::uint32_t>* m_indices;
    const std::vector<scenix::math::vec3fa>* m_positions;
    const std::vector<scenix::math::vec3fa>* m_normals;
    const std::vector<std::vector<scenix::math::vec4f>>* m_attribute_sets;
    plexo::iptr<plexo::i_unknown_t> m_filter_source;
    plexo::iptr<i_vertex_displacement_t> m_displacement;
    displacement_context_t m_context;
    float m_tessellation;
    plexo::ustring m_primitive_type;
    std::string m_fault;  // check_arrays of the node's arrays (which never change)
    bool m_quads = false; // the last build read `_quad_`
    std::uint64_t m_memory_size = 0;
    RTCGeometry m_geometry = nullptr;
    std::vector<std::uint32_t> m_welded_indices;
    std::vector<std::uint32_t> m_face_sizes;
    std::int32_t m_rtc_type = -1;
};

} // namespace VORTA_NS
