/*
 * Helpers shared by the hair tests. They build curve parameter maps and hair scene-graph nodes,
 * and create hair shapes with an optional filter source while hiding their stdout. One filter
 * source throws while its filter is fetched during the build; the other counts its calls.
 * `hits_alone` shoots one ray at a single Embree geometry in a temporary scene.
 */
#pragma once

// Hair for the hair tests: scene-graph hair nodes from plain curve arrays, and a
// one-geometry Embree scene to shoot rays at.

#include "device/device.h"
#include "ids.h"
#include "rtc/embree.h"
#include "shapes/hair.h"
#include "shapes/i_rtc_filter.h"
#include "one_shape_scene.h"

#include "render_api/i_device.h"
#include "render_api/ids.h"

#include "plexo/any_map.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "support/ref_counted.h"

#include <boost/any.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>
#include <optional>

namespace hair_fixtures {

using namespace VORTA_NS;
using scenix::math::vec2f;
using scenix::math::vec3fa;
using scenix::math::vec4f;

using shape_fixtures::geometry_of;
using shape_fixtures::one_shape_scene;
using shape_fixtures::take_error;

// The map holds only the primitive type, stored as a ustring in a boost::any. Tests that want a
// missing key or a wrongly typed value build their maps by hand.
inline plexo::any_map curve_params(const plexo::ustring& type)
{
    return {{scenix::params::_primitive_type_, boost::any(type)}};
}

inline plexo::iptr<plexo::i_unknown_t> make_hair_node(const scenix::curve_arrays_t& curves, const plexo::any_map& params)
{
    return scenix::create_hair(plexo::make_uany_map(params), curves);
}

// A filter source whose intersect filter is asked for while the shape builds: it throws
// std::bad_alloc (a build that runs out of memory there) or std::runtime_error.
class failing_filter_source final : public test_support::ref_counted<i_rtc_filter_t> {
public:
    // The pointer is cast to the filter interface before it is wrapped as the unknown interface.
    static plexo::iptr<plexo::i_unknown_t> make(bool out_of_memory = true)
    {
        return plexo::iptr<plexo::i_unknown_t>(static_cast<i_rtc_filter_t*>(new failing_filter_source(out_of_memory)));
    }
    // Only the unknown and filter interface ids are answered; every other id returns false.
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_rtc_filter)
            return plexo::answer(out, static_cast<i_rtc_filter_t*>(this));
        return false;
    }
    // The flag picks the exception. The hair tests expect bad_alloc to end in an empty geometry
    // with device error 1, and runtime_error to pass out of the build.
    RTCFilterFunctionN intersect_filter() override
    {
        if (m_out_of_memory)
            throw std::bad_alloc();
        throw std::runtime_error("filter source failed");
    }
    RTCFilterFunctionN occluded_filter() override { return nullptr; }

private:
    explicit failing_filter_source(bool out_of_memory) : m_out_of_memory(out_of_memory) {}
    bool m_out_of_memory;
};

// A filter source whose intersect filter counts its calls and accepts every hit.
class counting_filter_source final : public test_support::ref_counted<i_rtc_filter_t> {
public:
    static plexo::iptr<plexo::i_unknown_t> make()
    {
        return plexo::iptr<plexo::i_unknown_t>(static_cast<i_rtc_filter_t*>(new counting_filter_source));
    }
    bool query_interface(const plexo::guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_rtc_filter)
            return plexo::answer(out, static_cast<i_rtc_filter_t*>(this));
        return false;
    }
    RTCFilterFunctionN intersect_filter() override { return &count; }
    RTCFilterFunctionN occluded_filter() override { return nullptr; }

    // One counter for all instances, so a test must reset it before it counts.
    static inline std::atomic<int> calls{0};

private:
    // Ignores the hit arguments and only counts.
    static void count(const RTCFilterFunctionNArguments*) { ++calls; }
};

// Capturing stdout keeps the size line that creation prints out of the test log; the captured text
// is thrown away.
inline plexo::iptr<i_shape_t> make_hair_with_filter(const scenix::curve_arrays_t& curves, const plexo::any_map& params,
                                                    const plexo::iptr<plexo::i_unknown_t>& filter)
{
    plexo::iptr<i_shape_t> shape;
    testing::internal::CaptureStdout();
    hair_t::create(shape, make_hair_node(curves, params), filter);
    testing::internal::GetCapturedStdout();
    return shape;
}

// Whether the ray hits `geometry` attached alone to a new scene.
inline bool hits_alone(i_device_t& device, RTCGeometry geometry, const vec4f& o, const vec4f& d)
{
    // A new scene per call, with the geometry attached as id 0. The scene is released before
    // returning, and the answer is read from the local ray.
    const RTCScene scene = rtcNewScene(device.get_rtc_device());
    rtcAttachGeometryByID(scene, geometry, 0);
    rtcCommitScene(scene);
    RTCRayHit rh{};
    rh.ray.org_x = o[0], rh.ray.org_y = o[1], rh.ray.org_z = o[2];
    rh.ray.dir_x = d[0], rh.ray.dir_y = d[1], rh.ray.dir_z = d[2];
    rh.ray.tfar = std::numeric_limits<float>::infinity();
    // All mask bits are set, so the geometry's own mask cannot hide the hit.
    rh.ray.mask = 0xffffffffu;
    // Preset to invalid, so an unchanged id after the query means a miss.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    VORTA_NS::rtcIntersect1(scene, &rh);
    rtcReleaseScene(scene);
    return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

} // namespace hair_fixtures
