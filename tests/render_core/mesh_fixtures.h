/*
 * Builds mesh shapes for the tests from plain arrays. make_node passes the arrays and a parameter
 * map to scenix::create_mesh. make_mesh then hands that node, a displacement object and a
 * tessellation rate to mesh_t::create. primitive_params builds the only parameter the tests set,
 * the primitive type. displacement_stub offsets points along the normal by fixed constants and
 * counts derivative calls in a static counter that every instance shares, so a test resets it
 * before the calls it measures. as_mesh casts a shape from make_mesh back to mesh_t.
 */
#pragma once

// Meshes for the mesh tests: scene-graph mesh nodes from plain arrays, a displacement
// stand-in (with or without an Embree displacement function), and a one-geometry Embree
// scene to shoot rays at.

#include "device/device.h"
#include "ids.h"
#include "rtc/embree.h"
#include "shapes/mesh.h"
#include "one_shape_scene.h"

#include "render_api/i_device.h"
#include "render_api/ids.h"

#include "plexo/any_map.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "support/ref_counted.h"

#include <boost/any.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace mesh_fixtures {

using namespace VORTA_NS;
using scenix::math::vec3fa;
using scenix::math::vec4f;

// Per-vertex arrays plus a flat index list; each entry of sets is one attribute set indexed like
// positions, and the hit tests read set 0 on the front side and set 1 on the back.
struct mesh_arrays {
    std::vector<vec3fa> positions;
    std::vector<vec3fa> normals;
    std::vector<std::uint32_t> indices;
    std::vector<std::vector<vec4f>> sets;
};

using shape_fixtures::geometry_of;
using shape_fixtures::one_shape_scene;
using shape_fixtures::take_error;

// The parameter map is converted with make_uany_map; the arrays go to create_mesh as they are, and
// the two trailing arguments stay empty.
inline plexo::iptr<plexo::i_unknown_t> make_node(const mesh_arrays& a, const plexo::any_map& params)
{
    return scenix::create_mesh(plexo::make_uany_map(params), a.positions, a.normals, a.indices, a.sets, {}, {});
}

// A map with a single entry, the primitive type (for example _triangle_ or _quad_), held as a
// boost::any of the ustring.
inline plexo::any_map primitive_params(const plexo::ustring& type)
{
    return {{scenix::params::_primitive_type_, boost::any(type)}};
}

// A displacement object. With `fn` it hands Embree that function; its derivative
// operation writes (h, ∂h/∂s, ∂h/∂t) · n for the constants given.
class displacement_stub final
    : public test_support::ref_counted<i_vertex_displacement_t, i_rtc_displacement_t> {
public:
    // With every default the stub has no Embree function and displaces by zero; make_mesh uses
    // that as its default displacement.
    static plexo::iptr<i_vertex_displacement_t> make(RTCDisplacementFunctionN fn = nullptr, float h = 0, float hs = 0,
                                                     float ht = 0)
    {
        return plexo::iptr<i_vertex_displacement_t>(new displacement_stub(fn, h, hs, ht));
    }

    // out is cleared first, so a failed query leaves it cleared; the unknown and
    // vertex-displacement ids answer with the i_vertex_displacement_t base, the rtc id with the
    // other base.
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_vertex_displacement)
            return plexo::answer(out, static_cast<i_vertex_displacement_t*>(this));
        if (iid == iid_rtc_displacement)
            return plexo::answer(out, static_cast<i_rtc_displacement_t*>(this));
        return false;
    }
    // A constant offset along the normal: h = 2 and normal (0, 0, 1) give (0, 0, 2).
    void displace(displacement_query_t& q) override { *q.offset = m_h * *q.normal; }
    // Counts the call, then writes the offset and its two derivatives as the constants h, hs and
    // ht times the normal.
    void displace_derivatives(displacement_derivatives_query_t& q) override
    {
        ++derivative_calls;
        *q.offset = m_h * *q.normal;
        *q.offset_du = m_hs * *q.normal;
        *q.offset_dv = m_ht * *q.normal;
    }
    // The function given to make, or null by default.
    RTCDisplacementFunctionN displacement_function() override { return m_fn; }

    // One counter for all stubs; tests set it to zero before the calls they count.
    inline static int derivative_calls = 0;

private:
    // Private so that instances come only from make, already held by an iptr.
    displacement_stub(RTCDisplacementFunctionN fn, float h, float hs, float ht) : m_fn(fn), m_h(h), m_hs(hs), m_ht(ht) {}
    RTCDisplacementFunctionN m_fn;
    float m_h, m_hs, m_ht;
};

// The third argument of mesh_t::create is left empty; the shape it sets is returned as is.
inline plexo::iptr<i_shape_t> make_mesh(const mesh_arrays& a, const plexo::any_map& params, float tessellation = 1.0f,
                                        plexo::iptr<i_vertex_displacement_t> displacement = displacement_stub::make())
{
    plexo::iptr<i_shape_t> shape;
    mesh_t::create(shape, make_node(a, params), {}, displacement, tessellation);
    return shape;
}

// An unchecked static_cast, so it only holds for shapes that make_mesh built.
inline mesh_t& as_mesh(const plexo::iptr<i_shape_t>& shape) { return static_cast<mesh_t&>(*shape); }

} // namespace mesh_fixtures
