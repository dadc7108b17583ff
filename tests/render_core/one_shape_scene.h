#pragma once

// One shape's geometry built and attached alone to a committed Embree scene, to shoot rays
// at, and the device error its build left. Shared by the mesh, hair, sphere and plane tests.

#include "base/surface_record.h"
#include "base/i_device.h"
#include "ids.h"
#include "rtc/embree.h"
#include "shapes/i_rtc_geometry.h"
#include "shapes/i_shape.h"

#include "render_api/i_device.h"
#include "render_api/ids.h"

#include "scenix/vec.h"

#include <limits>
#include <optional>

namespace shape_fixtures {

using namespace VORTA_NS;
using scenix::math::vec4f;

// The first error recorded on the device since the last call (the public interface's
// take_error).
inline int take_error(VORTA_NS::i_device_t& device)
{
    return plexo::iptr<vorta::i_device_t>::query(&device, vorta::iid_device)->take_error();
}

inline plexo::iptr<i_rtc_geometry_t> geometry_of(const plexo::iptr<i_shape_t>& shape)
{
    return plexo::iptr<i_rtc_geometry_t>::query(shape, iid_rtc_geometry);
}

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

    // The closest hit of the ray o + t·d with ray mask `mask`, or nothing.
    std::optional<RTCRayHit> intersect(const vec4f& o, const vec4f& d, unsigned mask = 0xffffffffu) const
    {
        RTCRayHit rh{};
        rh.ray.org_x = o[0], rh.ray.org_y = o[1], rh.ray.org_z = o[2];
        rh.ray.dir_x = d[0], rh.ray.dir_y = d[1], rh.ray.dir_z = d[2];
        rh.ray.tnear = 0;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = mask;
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

} // namespace shape_fixtures
