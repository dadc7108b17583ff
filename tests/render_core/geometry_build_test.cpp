// The failure handling of shape geometry builds: out of memory leaves error 1 and an empty
// geometry that is never hit, any other failure leaves no geometry and propagates, and a
// build that succeeds keeps what it made.

#include "one_shape_scene.h"

#include "base/empty_user_geometry.h"
#include "device/device.h"
#include "shapes/geometry_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

using namespace shape_fixtures;

class geometry_build_test : public testing::Test {
protected:
    void TearDown() override { release_rtc_geometry(geometry); }

    // A new, uncommitted triangle mesh: what a failing build leaves half made.
    RTCGeometry half_built()
    {
        return rtcNewGeometry(device->get_rtc_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    }

    // Whether a ray along z through the origin hits `geometry` alone in a scene.
    bool hit(RTCGeometry g)
    {
        const RTCScene scene = rtcNewScene(device->get_rtc_device());
        rtcAttachGeometryByID(scene, g, 0);
        rtcCommitScene(scene);
        RTCRayHit rh{};
        rh.ray.org_z = -5;
        rh.ray.dir_z = 1;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = ~0u;
        rh.hit.geomID = rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        VORTA_NS::rtcIntersect1(scene, &rh);
        rtcReleaseScene(scene);
        return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }

    plexo::iptr<VORTA_NS::i_device_t> device = device_t::create();
    RTCGeometry geometry = nullptr;
};

TEST_F(geometry_build_test, running_out_of_memory_leaves_error_one_and_an_empty_geometry)
{
    RTCGeometry partial = nullptr;
    build_rtc_geometry(*device, geometry, [&] {
        partial = geometry = half_built();
        rtcRetainGeometry(partial);  // kept alive to see that the build let go of it
        throw std::bad_alloc();
    });
    ASSERT_NE(geometry, nullptr);
    EXPECT_NE(geometry, partial) << "the half-built geometry is replaced";
    EXPECT_EQ(take_error(*device), 1);
    EXPECT_EQ(take_error(*device), 0);
    EXPECT_FALSE(hit(geometry));
    rtcReleaseGeometry(partial);
}

TEST_F(geometry_build_test, other_failures_leave_no_geometry_and_propagate)
{
    EXPECT_THROW(build_rtc_geometry(*device, geometry,
                                    [&] {
                                        geometry = half_built();
                                        throw std::runtime_error("bad arrays");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(geometry, nullptr);
    EXPECT_EQ(take_error(*device), 0);
}

TEST_F(geometry_build_test, a_successful_build_keeps_its_geometry_and_records_nothing)
{
    RTCGeometry made = nullptr;
    build_rtc_geometry(*device, geometry,
                       [&] { made = geometry = make_empty_user_geometry(device->get_rtc_device()); });
    EXPECT_EQ(geometry, made);
    EXPECT_EQ(take_error(*device), 0);

    commit_rtc_geometry(nullptr);  // nothing to commit: no effect
    release_rtc_geometry(geometry);
    EXPECT_EQ(geometry, nullptr);
    release_rtc_geometry(geometry);  // a second release does nothing
    EXPECT_EQ(rtcGetDeviceError(device->get_rtc_device()), RTC_ERROR_NONE);
}

} // namespace
