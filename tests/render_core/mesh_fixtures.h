#pragma once

// Meshes for the mesh tests: scene-graph mesh nodes from plain arrays, a displacement
// stand-in (with or without an Embree displacement function), and a one-geometry Embree
// scene to shoot rays at.

#include "device/device.h"
#include "ids.h"
#include "rtc/embree.h"
#include "shapes/mesh.h"

#include "render_api/i_device.h"
#include "render_api/ids.h"

#include "plexo/any_map.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <boost/any.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace mesh_fixtures {

using namespace VORTA_NS;
using scenix::math::vec3fa;
using scenix::math::vec4f;

struct mesh_arrays {
    std::vector<vec3fa> positions;
    std::vector<vec3fa> normals;
    std::vector<std::uint32_t> indices;
    std::vector<std::vector<vec4f>> sets;
};

// The first error recorded on the device since the last call (the public interface's
// take_error).
inline int take_error(VORTA_NS::i_device_t& device)
{
    return plexo::iptr<vorta::i_device_t>::query(&device, vorta::iid_device)->take_error();
}

inline plexo::iptr<plexo::i_unknown_t> make_node(const mesh_arrays& a, const plexo::any_map& params)
{
    return scenix::create_mesh(plexo::make_uany_map(params), a.positions, a.normals, a.indices, a.sets, {}, {});
}

inline plexo::any_map primitive_params(const plexo::ustring& type)
{
    return {{scenix::params::_primitive_type_, boost::any(type)}};
}

// A displacement object. With `fn` it hands Embree that function; its derivative
// operation writes (h, ∂h/∂s, ∂h/∂t) · n for the constants given.
class displacement_stub final : public i_vertex_displacement_t, public i_rtc_displacement_t {
public:
    static plexo::iptr<i_vertex_displacement_t> make(RTCDisplacementFunctionN fn = nullptr, float h = 0, float hs = 0,
                                                     float ht = 0)
    {
        return plexo::iptr<i_vertex_displacement_t>(new displacement_stub(fn, h, hs, ht));
    }

    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_vertex_displacement)
            return plexo::answer(out, static_cast<i_vertex_displacement_t*>(this));
        if (iid == iid_rtc_displacement)
            return plexo::answer(out, static_cast<i_rtc_displacement_t*>(this));
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    void displace(displacement_query_t& q) override { *q.offset = m_h * *q.normal; }
    void displace_derivatives(displacement_derivatives_query_t& q) override
    {
        ++derivative_calls;
        *q.offset = m_h * *q.normal;
        *q.offset_du = m_hs * *q.normal;
        *q.offset_dv = m_ht * *q.normal;
    }
    RTCDisplacementFunctionN displacement_function() override { return m_fn; }

    inline static int derivative_calls = 0;

private:
    displacement_stub(RTCDisplacementFunctionN fn, float h, float hs, float ht) : m_fn(fn), m_h(h), m_hs(hs), m_ht(ht) {}
    plexo::ref_count_t m_count;
    RTCDisplacementFunctionN m_fn;
    float m_h, m_hs, m_ht;
};

inline plexo::iptr<i_shape_t> make_mesh(const mesh_arrays& a, const plexo::any_map& params, float tessellation = 1.0f,
                                        plexo::iptr<i_vertex_displacement_t> displacement = displacement_stub::make())
{
    plexo::iptr<i_shape_t> shape;
    mesh_t::create(shape, make_node(a, params), {}, displacement, tessellation);
    return shape;
}

inline mesh_t& as_mesh(const plexo::iptr<i_shape_t>& shape) { return static_cast<mesh_t&>(*shape); }

inline plexo::iptr<i_rtc_geometry_t> geometry_of(const plexo::iptr<i_shape_t>& shape)
{
    return plexo::iptr<i_rtc_geometry_t>::query(shape, iid_rtc_geometry);
}

// One shape's geometry in its own committed Embree scene.
class one_shape_scene {
public:
    one_shape_scene(i_device_t& device, const plexo::iptr<i_shape_t>& shape) : m_shape(shape)
    {
        auto geometry = geometry_of(shape);
        geometry->build(device);
        m_scene = rtcNewScene(device.get_rtc_device());
        if (RTCGeometry g = geometry->get_geometry())
            rtcAttachGeometryByID(m_scene, g, 0);
        rtcCommitScene(m_scene);
    }
    ~one_shape_scene() { rtcReleaseScene(m_scene); }
    one_shape_scene(const one_shape_scene&) = delete;
    one_shape_scene& operator=(const one_shape_scene&) = delete;

    RTCScene scene() const { return m_scene; }

    // The closest hit of the ray o + t·d, or nothing.
    std::optional<RTCRayHit> intersect(const vec4f& o, const vec4f& d) const
    {
        RTCRayHit rh{};
        rh.ray.org_x = o[0], rh.ray.org_y = o[1], rh.ray.org_z = o[2];
        rh.ray.dir_x = d[0], rh.ray.dir_y = d[1], rh.ray.dir_z = d[2];
        rh.ray.tnear = 0;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = 0xffffffffu;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        VORTA_NS::rtcIntersect1(m_scene, &rh);
        if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return std::nullopt;
        return rh;
    }

    // The shape's record of the closest hit, or nothing.
    std::optional<surface_record_t> record(const vec4f& o, const vec4f& d) const
    {
        const auto rh = intersect(o, d);
        if (!rh)
            return std::nullopt;
        surface_record_t r;
        m_shape->fill_surface_record(rh->ray, rh->hit, r);
        return r;
    }

private:
    plexo::iptr<i_shape_t> m_shape;
    RTCScene m_scene = nullptr;
};

} // namespace mesh_fixtures
