/*
 * Wraps a scene-graph hair node as a curve shape. The constructor queries the node for the hair
 * interface, keeps pointers to its seven arrays and computes their byte count once. Each build
 * reads the curve type and mask from the node's parameters again and hands the arrays to the
 * shared curve-geometry code of hair_base_t. The arrays are referenced, not copied, so the node
 * reference held in m_node must outlive the Embree geometry.
 */
#include "shapes/hair.h"

#include "params/param_access.h"

#include "scenix/ids.h"
#include "scenix/params.h"

#include <iostream>
#include <new>
#include <stdexcept>

namespace VORTA_NS {

void hair_t::create(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& node,
                    const plexo::iptr<plexo::i_unknown_t>& filter_source)
{
    out = plexo::iptr<i_shape_t>(new hair_t(node, filter_source));
}

hair_t::hair_t(const plexo::iptr<plexo::i_unknown_t>& node, const plexo::iptr<plexo::i_unknown_t>& filter_source)
    : hair_base_t(filter_source), m_node(plexo::iptr<scenix::i_hair_t>::query(node, scenix::iid_hair))
{
    // A null query result means the node does not answer iid_hair, and every line below
    // dereferences it.
    if (!m_node)
        throw std::invalid_argument("hair_t: the node is not a hair node");
    // These pointers stay valid only while m_node holds the node; curve_arrays dereferences them
    // on every call.
    m_vertices = &m_node->get_vertices();
    m_tangents = &m_node->get_tangents();
    m_normals = &m_node->get_normals();
    m_normal_derivatives = &m_node->get_normal_derivatives();
    m_curve_uvs = &m_node->get_curve_uvs();
    m_indices = &m_node->get_indices();
    m_curve_ids = &m_node->get_curve_ids();
    m_memory_size = curve_memory_size(curve_arrays());
    std::cout << "Hair Size: " << m_memory_size << std::endl;
}

hair_t::~hair_t()
{
    // The geometry goes first because Embree reads the node's arrays in place, so they must
    // outlive it.
    release_geometry();
    m_filter_source.reset();
    m_node.reset();
}

curve_arrays_ref_t hair_t::curve_arrays() const
{
    return {*m_vertices, *m_tangents, *m_normals, *m_normal_derivatives, *m_curve_uvs, *m_indices, *m_curve_ids};
}

void hair_t::build(i_device_t& device)
{
    // Any earlier geometry is dropped first, so an empty node, an unknown type or skipped arrays
    // leave no geometry at all.
    release_geometry();
    if (m_vertices->empty() || m_indices->empty())
        return;
    try {
        const i_any_map_ptr_t params = scenix::node_params(m_node);
        m_curve_type = get_param<plexo::ustring>(params, scenix::params::_primitive_type_);
        // Without a mask parameter, -1 converts to a mask with all 32 bits set.
        int mask = -1;
        try_get_param(params, scenix::params::_geometry_mask_, mask);
        make_geometry(device.get_rtc_device(), std::uint32_t(mask));
    } catch (const std::bad_alloc&) {
        // Out of Embree or host memory: the scene renders without this hair.
        install_empty_geometry(device);
    }
}

} // namespace VORTA_NS
