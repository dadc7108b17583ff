// The checked queries: with a handler set, every ray handed to Embree with a field out of
// place is reported, while complete rays, the sensors' rays that cannot be made and the
// packet lanes a query leaves out are not.

#include "rtc/embree.h"

#include "ray_fault_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace VORTA_NS;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Builds a ray the checks must accept. Its origin is z = −5 and it points along +z, its time of
// 0.5 lies inside the [0, 1] shutter, its far distance is infinite and every mask bit is set. Its
// hit ids are RTC_INVALID_GEOMETRY_ID, so no id is left over. Value-initialisation zeroes tnear,
// flags and every field not set here.
RTCRayHit complete_ray()
{
    RTCRayHit r{};
    r.ray.org_z = -5.0f;
    r.ray.dir_z = 1.0f;
    r.ray.time = 0.5f;
    r.ray.tfar = inf;
    r.ray.mask = ~0u;
    r.hit.primID = r.hit.geomID = r.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return r;
}

class rtc_ray_checks : public ::testing::Test {
protected:
    // An empty committed scene is enough, because the checks look at the rays and not at the
    // geometry. The scene must be committed before any query.
    void SetUp() override
    {
        device = rtcNewDevice(nullptr);
        scene = rtcNewScene(device);
        rtcCommitScene(scene);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation: the scene before the device it was made on.
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }

    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    // Read through take() right after each query, so that each expectation counts only that
    // query's reports.
    ray_fault_log faults;
};

TEST_F(rtc_ray_checks, EachFieldOutOfPlaceIsReportedByBothQueries)
{
    struct case_t {
        const char* what;
        std::function<void(RTCRayHit&)> edit;
        int intersect_faults, occluded_faults; // occlusion queries have no hit record
    };
    const case_t cases[] = {
        {"complete", [](RTCRayHit&) {}, 0, 0},
        {"cannot be made: far below near, mask 0", [](RTCRayHit& r) { r.ray.tfar = -inf, r.ray.mask = 0; }, 0, 0},
        {"time not a number", [](RTCRayHit& r) { r.ray.time = nan; }, 1, 1},
        {"time after the shutter", [](RTCRayHit& r) { r.ray.time = 1.5f; }, 1, 1},
        {"time before the shutter", [](RTCRayHit& r) { r.ray.time = -0.25f; }, 1, 1},
        {"origin not finite", [](RTCRayHit& r) { r.ray.org_y = inf; }, 1, 1},
        {"direction not a number", [](RTCRayHit& r) { r.ray.dir_x = nan; }, 1, 1},
        {"near below 0", [](RTCRayHit& r) { r.ray.tnear = -1.0f; }, 1, 1},
        {"far not a number", [](RTCRayHit& r) { r.ray.tfar = nan; }, 1, 1},
        {"flags set", [](RTCRayHit& r) { r.ray.flags = 1; }, 1, 1},
        {"mask 0 on a ray meant to hit", [](RTCRayHit& r) { r.ray.mask = 0; }, 1, 1},
        {"geometry id left over", [](RTCRayHit& r) { r.hit.geomID = 0; }, 1, 0},
        {"instance id left over", [](RTCRayHit& r) { r.hit.instID[0] = 0; }, 1, 0},
    };
    for (const case_t& c : cases) {
        RTCRayHit r = complete_ray();
        c.edit(r);
        // Copied before intersecting because rtcIntersect1 writes its results into r. The
        // occlusion query then gets the same unchanged ray.
        RTCRayHit copy = r;
        rtcIntersect1(scene, &r);
        EXPECT_EQ(faults.take(), c.intersect_faults) << c.what;
        // Only the ray part is passed, so the leftover-id cases expect no report here.
        rtcOccluded1(scene, &copy.ray);
        EXPECT_EQ(faults.take(), c.occluded_faults) << c.what;
    }
}

TEST_F(rtc_ray_checks, OnlyThePacketLanesAQueryTracesAreChecked)
{
    // The 4-wide packet and its valid mask are aligned to 16 bytes for the packet query.
    alignas(16) RTCRayHit4 packet;
    for (int i = 0; i < 4; ++i) {
        const RTCRayHit r = complete_ray();
        packet.ray.org_x[i] = r.ray.org_x, packet.ray.org_y[i] = r.ray.org_y, packet.ray.org_z[i] = r.ray.org_z;
        packet.ray.dir_x[i] = r.ray.dir_x, packet.ray.dir_y[i] = r.ray.dir_y, packet.ray.dir_z[i] = r.ray.dir_z;
        packet.ray.tnear[i] = r.ray.tnear, packet.ray.tfar[i] = r.ray.tfar, packet.ray.time[i] = r.ray.time;
        packet.ray.mask[i] = r.ray.mask, packet.ray.id[i] = 0, packet.ray.flags[i] = 0;
        packet.hit.geomID[i] = packet.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
    }
    // Lane 2 gets a bad time and lane 3 a leftover geometry id: one fault in each lane.
    packet.ray.time[2] = nan;
    packet.hit.geomID[3] = 0;

    // In the valid mask −1 marks a lane to trace and 0 a lane to skip. Lanes 2 and 3 are off here,
    // so their faults must go unreported.
    alignas(16) const int lanes_0_1[4] = {-1, -1, 0, 0};
    RTCRayHit4 copy = packet;
    rtcIntersect4(lanes_0_1, scene, &copy);
    EXPECT_EQ(faults.take(), 0);

    alignas(16) const int all[4] = {-1, -1, -1, -1};
    // Reset from the original packet, because the previous query wrote its results into copy.
    copy = packet;
    rtcIntersect4(all, scene, &copy);
    EXPECT_EQ(faults.take(), 2) << "lane 2's time and lane 3's hit id";
}

} // namespace
