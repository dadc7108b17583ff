/*
 * Builds the Embree geometry of a scene-graph mesh and keeps it across rebuilds. The constructor
 * keeps pointers to the node's arrays, prepares the displacement context and checks the indices
 * once. build then rereads the primitive type and picks a triangle, quad or subdivision geometry;
 * make_geometry and set_buffers hand the arrays to Embree as shared buffers rather than copies. A
 * subdivision surface adds a welded topology and per-face sizes, held in members because Embree
 * reads those buffers for as long as the geometry lives. The destructor releases the geometry
 * before dropping the node that owns the shared arrays.
 */
#include "shapes/mesh.h"

#include "ids.h"
#include "params/param_access.h"
#include "shapes/geometry_build.h"
#include "shapes/i_rtc_filter.h"
#include "shapes/rtc_error.h"
#include "shapes/weld.h"

#include "scenix/ids.h"
#include "scenix/params.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace VORTA_NS {

namespace {

// 0.001 × the largest extent of the node's box; 0 for a node without a box.
float displacement_scale(const plexo::iptr<scenix::i_mesh_t>& node)
{
    // A geometry instance supplies its geometry; otherwise the node itself is asked for the
    // geometry interface, and a node answering neither gets scale 0.
    auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(node, scenix::iid_geometry_instance);
    plexo::iptr<scenix::i_geometry_t> geometry = instance
                                                     ? instance->get_geometry()
                                                     : plexo::iptr<scenix::i_geometry_t>::query(node,
                                                                                                scenix::iid_geometry);
    if (!geometry)
        return 0.0f;
    const scenix::box_t box = geometry->get_bounds();
    if (box.empty())
        return 0.0f;
    // Example: a box spanning 10, 2 and 4 gives e = 10 and a scale of 0.01, which the subdivision
    // hit code multiplies into the displacement's slopes.
    const float e = std::max({box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]});
    return 0.001f * e;
}

std::uint32_t geometry_mask(const plexo::iptr<scenix::i_mesh_t>& node)
{
    // Starts at −1, which is all 32 bits set once converted, before the node's parameter may
    // replace it.
    int mask = -1;
    try_get_param(scenix::node_params(node), scenix::params::_geometry_mask_, mask);
    return std::uint32_t(mask);
}

} // namespace

void mesh_t::create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                    const plexo::iptr<plexo::i_unknown_t>& filter_source,
                    const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
{
    // If the constructor throws std::invalid_argument, the assignment never happens and `out`
    // keeps its old value.
    out = plexo::iptr<i_shape_t>(new mesh_t(node, filter_source, displacement, tessellation));
}

mesh_t::mesh_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source,
               const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
    : m_node(plexo::iptr<scenix::i_mesh_t>::query(node, scenix::iid_mesh)), m_filter_source(filter_source),
      m_displacement(displacement), m_tessellation(tessellation)
{
    // Both checks come first because the array pointers below dereference m_node and the context
    // keeps the displacement's raw pointer.
    if (!m_node)
        throw std::invalid_argument("mesh_t: the node is not a mesh");
    if (!m_displacement)
        throw std::invalid_argument("mesh_t: no displacement");
    // Pointers, not copies: the arrays stay owned by the node, which m_node keeps alive.
    m_indices = &m_node->get_indices();
    m_positions = &m_node->get_positions();
    m_normals = &m_node->get_normals();
    m_attribute_sets = &m_node->get_attribute_sets();

    // The Embree displacement callback comes from an optional second interface of the
    // displacement; without it the function stays null and make_geometry installs none. uv_slot 1
    // is the attribute slot where set_buffers puts set 0.
    auto rtc = plexo::iptr<i_rtc_displacement_t>::query(m_displacement, iid_rtc_displacement);
    m_context.displacement = m_displacement.get();
    m_context.displacement_fn = rtc ? rtc->displacement_function() : nullptr;
    m_context.uv_slot = 1;
    m_context.scale = displacement_scale(m_node);

    // Checked once here because the arrays never change; build only reports the stored result.
    m_fault = check_arrays(*m_indices, m_positions->size(), m_normals->size(), *m_attribute_sets);

    std::uint64_t vectors = m_positions->size() + m_normals->size();
    for (const auto& set : *m_attribute_sets)
        vectors += set.size();
    // 4 bytes per index and 16 per stored vector. Example: 300 indices, 100 positions, 100 normals
    // and one set of 100 values give 1200 + 16·300 = 6000.
    m_memory_size = 4 * std::uint64_t(m_indices->size()) + 16 * vectors;
}

mesh_t::~mesh_t()
{
    // The geometry shares the node's arrays, so it is released before the references that keep
    // those arrays alive.
    release_geometry();
    m_displacement.reset();
    m_filter_source.reset();
    m_node.reset();
}

void mesh_t::release_geometry() { release_rtc_geometry(m_geometry); }

void mesh_t::commit() { commit_rtc_geometry(m_geometry); }

std::string mesh_t::check_arrays(const std::vector<std::uint32_t>& indices, std::size_t position_count,
                                 std::size_t normal_count, const std::vector<std::vector<scenix::math::vec4f>>& sets)
{
    // With no indices nothing can be out of range; build skips such a mesh anyway.
    if (indices.empty())
        return {};
    // Only the largest index matters: if it fits an array, every index does. Example: indices {0,
    // 5, 2} with 4 positions give "index 5 outside 4 positions".
    const std::size_t top = *std::max_element(indices.begin(), indices.end());
    if (top >= position_count)
        return "index " + std::to_string(top) + " outside " + std::to_string(position_count) + " positions";
    // Empty normal arrays and empty attribute sets are never bound to Embree, so they are not
    // checked.
    if (normal_count != 0 && top >= normal_count)
        return "index " + std::to_string(top) + " outside " + std::to_string(normal_count) + " normals";
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (!sets[i].empty() && top >= sets[i].size())
            return "index " + std::to_string(top) + " outside " + std::to_string(sets[i].size()) +
                   " values of attribute set " + std::to_string(i);
    return {};
}

void mesh_t::build(i_device_t& device)
{
    // Any earlier geometry goes first, so each early return below leaves no geometry at all.
    release_geometry();
    m_primitive_type = get_param<plexo::ustring>(scenix::node_params(m_node), scenix::params::_primitive_type_);
    const bool triangles = m_primitive_type == scenix::params::_triangle_;
    const bool quads = m_primitive_type == scenix::params::_quad_;
    if (m_positions->empty() || m_indices->empty() || !(triangles || quads))
        return;
    // Embree reads whatever an index selects: a bad index array never reaches it.
    if (!m_fault.empty()) {
        std::cout << "Mesh skipped: " << m_fault << std::endl;
        return;
    }
    // m_quads changes only for a build that gets this far; the hit and sampling code read it
    // together with m_rtc_type.
    m_quads = quads;
    // A rate above 1 makes a subdivision surface from either primitive type; its faces still take
    // 3 or 4 corners from m_quads.
    m_rtc_type = m_tessellation > 1.0f ? RTC_GEOMETRY_TYPE_SUBDIVISION
                                       : (quads ? RTC_GEOMETRY_TYPE_QUAD : RTC_GEOMETRY_TYPE_TRIANGLE);
    build_rtc_geometry(device, m_geometry, [&] { make_geometry(device.get_rtc_device()); });
}

void mesh_t::make_geometry(RTCDevice device)
{
    m_geometry = rtcNewGeometry(device, RTCGeometryType(m_rtc_type));
    check_rtc_error(device);
    // The user data is the i_rtc_geometry_t base pointer, not a mesh_t pointer, so code reading it
    // back must cast from that interface.
    rtcSetGeometryUserData(m_geometry, static_cast<i_rtc_geometry_t*>(this));
    check_rtc_error(device);
    rtcSetGeometryEnableFilterFunctionFromArguments(m_geometry, true);
    check_rtc_error(device);
    rtcSetGeometryMask(m_geometry, geometry_mask(m_node));
    check_rtc_error(device);
    // Filters are optional: an empty source or a null function installs nothing for that query.
    if (auto filter = plexo::iptr<i_rtc_filter_t>::query(m_filter_source, iid_rtc_filter)) {
        if (RTCFilterFunctionN f = filter->intersect_filter()) {
            rtcSetGeometryIntersectFilterFunction(m_geometry, f);
            check_rtc_error(device);
        }
        if (RTCFilterFunctionN f = filter->occluded_filter()) {
            rtcSetGeometryOccludedFilterFunction(m_geometry, f);
            check_rtc_error(device);
        }
    }
    // Only subdivision geometry takes the displacement function; triangle and quad meshes keep the
    // node's positions.
    if (m_rtc_type == RTC_GEOMETRY_TYPE_SUBDIVISION && m_context.displacement_fn) {
        rtcSetGeometryDisplacementFunction(m_geometry, m_context.displacement_fn);
        check_rtc_error(device);
    }
    set_buffers(device);
    rtcCommitGeometry(m_geometry);
    check_rtc_error(device);
}

void mesh_t::set_buffers(RTCDevice device)
{
    // Positions, normals and attribute values are 16-byte elements read as FLOAT3, so Embree skips
    // every fourth float.
    constexpr std::size_t vec_stride = 16;
    rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m_positions->data(), 0,
                               vec_stride, m_positions->size());
    check_rtc_error(device);
    // Slot 0 holds the normals, slot i + 1 attribute set i.
    rtcSetGeometryVertexAttributeCount(m_geometry, unsigned(m_attribute_sets->size() + 1));
    check_rtc_error(device);
    if (!m_normals->empty()) {
        rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, 0, RTC_FORMAT_FLOAT3,
                                   m_normals->data(), 0, vec_stride, m_normals->size());
        check_rtc_error(device);
    }
    for (std::size_t i = 0; i < m_attribute_sets->size(); ++i) {
        const auto& set = (*m_attribute_sets)[i];
        // An empty set binds no buffer; has_set keeps the hit and sampling code from reading it.
        if (set.empty())
            continue;
        rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_VERTEX_ATTRIBUTE, unsigned(i + 1), RTC_FORMAT_FLOAT3,
                                   set.data(), 0, vec_stride, set.size());
        check_rtc_error(device);
    }
    if (m_rtc_type == RTC_GEOMETRY_TYPE_SUBDIVISION) {
        set_subdivision_topology(device);
    } else if (m_quads) {
        // Example: 12 indices form 3 quads of 16 bytes each here, or 4 triangles of 12 bytes each
        // in the branch below.
        rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4, m_indices->data(), 0, 16,
                                   m_indices->size() / 4);
        check_rtc_error(device);
    } else {
        rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, m_indices->data(), 0, 12,
                                   m_indices->size() / 3);
        check_rtc_error(device);
    }
}

// Topology 0 shares positions (and normals) between corners at the same place, so the
// surface stays closed; topology 1 keeps the node's own indices, so texture seams stay.
void mesh_t::set_subdivision_topology(RTCDevice device)
{
    // The welded array is a member because Embree keeps reading the shared buffer after this call,
    // so it must stay unchanged while the geometry lives.
    weld_indices(*m_indices, *m_positions, m_welded_indices);
    rtcSetGeometryTessellationRate(m_geometry, m_tessellation);
    check_rtc_error(device);
    rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT, m_welded_indices.data(), 0, 4,
                               m_welded_indices.size());
    check_rtc_error(device);
    // Every face has the same corner count. Example: 12 welded indices of a quad mesh give 3 faces
    // of size 4.
    const unsigned n = face_size();
    m_face_sizes.assign(m_welded_indices.size() / n, n);
    rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_FACE, 0, RTC_FORMAT_UINT, m_face_sizes.data(), 0, 4,
                               m_face_sizes.size());
    check_rtc_error(device);
    rtcSetGeometrySubdivisionMode(m_geometry, 0, RTC_SUBDIVISION_MODE_PIN_ALL);
    check_rtc_error(device);
    // Topology 1 is added once topology 0 is complete and gets the same subdivision mode.
    rtcSetGeometryTopologyCount(m_geometry, 2);
    check_rtc_error(device);
    rtcSetGeometrySubdivisionMode(m_geometry, 1, RTC_SUBDIVISION_MODE_PIN_ALL);
    check_rtc_error(device);
    rtcSetSharedGeometryBuffer(m_geometry, RTC_BUFFER_TYPE_INDEX, 1, RTC_FORMAT_UINT, m_indices->data(), 0, 4,
                               m_indices->size());
    check_rtc_error(device);
    // Each attribute slot follows topology 1, the node's own indices; slot 0, the normals, stays
    // on the welded topology 0.
    for (std::size_t i = 0; i < m_attribute_sets->size(); ++i) {
        rtcSetGeometryVertexAttributeTopology(m_geometry, unsigned(i + 1), 1);
        check_rtc_error(device);
    }
}

} // namespace VORTA_NS
