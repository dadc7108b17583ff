/*
 * Builds the geometry from make_empty_user_geometry on a fresh Embree device, attaches it to a
 * scene and commits it, and expects no device error at either step. It then requires that the
 * scene's bounds come out empty and that rays along z, from above and from below, both miss.
 */
#include "base/empty_user_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VORTA_NS;

TEST(EmptyUserGeometry, HasAnEmptyBoxAndIsNeverHit)
{
    RTCDevice device = rtcNewDevice(nullptr);
    ASSERT_NE(device, nullptr);
    RTCGeometry g = make_empty_user_geometry(device);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rtcGetDeviceError(device), RTC_ERROR_NONE);

    RTCScene scene = rtcNewScene(device);
    rtcAttachGeometry(scene, g);
    rtcCommitScene(scene);
    EXPECT_EQ(rtcGetDeviceError(device), RTC_ERROR_NONE);

    RTCBounds b;
    rtcGetSceneBounds(scene, &b);
    // Empty bounds show up as lower above upper on some axis, so not every axis may satisfy lower
    // ≤ upper.
    EXPECT_FALSE(b.lower_x <= b.upper_x && b.lower_y <= b.upper_y && b.lower_z <= b.upper_z);

    for (float dz : {1.0f, -1.0f}) {
        RTCRayHit rh{};
        rh.ray.org_z = -dz * 5;
        rh.ray.dir_z = dz;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.mask = 0xFFFFFFFF;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &rh);
        EXPECT_EQ(rh.hit.geomID, RTC_INVALID_GEOMETRY_ID);
        EXPECT_TRUE(std::isinf(rh.ray.tfar));
    }

    rtcReleaseGeometry(g);
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}
