// Primary rays of the perspective camera's sensors: pinhole and thin lens, single rays
// against packets of four, ray differentials, and invalid rays of degenerate cameras.

#include "camera_test_support.h"

#include "ids.h"
#include "sampling/pcg32.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace camera_test;
namespace p = scenix::params;

namespace {

// turned has camera x along world −z, y along world y and z along world x, standing at (2, 3, 4),
// so it looks down world −x.
const math::affine turned = placement(simd::float4(0, 0, -1, 0), simd::float4(0, 1, 0, 0), simd::float4(1, 0, 0, 0),
                                      simd::float4(2, 3, 4, 1));
// A rotation in the xy plane (0.8² + 0.6² = 1, so the axes stay orthonormal) standing at (−1, 0.5,
// 9).
const math::affine moved = placement(simd::float4(0.8f, 0.6f, 0, 0), simd::float4(-0.6f, 0.8f, 0, 0),
                                     simd::float4(0, 0, 1, 0), simd::float4(-1, 0.5f, 9, 1));

struct camera_case {
    const char* name;
    plexo::any_map params;
    // Placement samples across the shutter; one sample is a still camera, and several make it
    // move.
    std::vector<math::affine> samples;
};

std::vector<camera_case> camera_cases()
{
    // The cases pair pinhole and thin lens with still and moving placements, plus a shifted,
    // scaled film window.
    return {
        {"pinhole", {{p::_fov_, boost::any(40.0f)}}, {turned}},
        {"pinhole, shifted and moving",
         {{p::_center_, boost::any(scenix::math::vec2f(0.3f, -0.2f))}, {p::_scale_, boost::any(0.7f)}},
         {turned, moved}},
        {"thin lens", {{p::_lens_radius_, boost::any(0.2f)}, {p::_focal_distance_, boost::any(4.0f)}}, {moved}},
        {"thin lens, moving", {{p::_lens_radius_, boost::any(0.05f)}, {p::_focal_distance_, boost::any(2.5f)}},
         {moved, turned, math::affine::identity()}},
    };
}

// Drops the fourth float of a padded triple.
std::array<float, 3> v3(const float (&a)[4]) { return {a[0], a[1], a[2]}; }

// One packet of four at the given samples, with lane j of every output unpacked.
struct packet_out {
    // Four rays stored as one structure of arrays; lane j of each field belongs to ray j.
    RTCRay4 rays;
    ray_differential4_t diff;
    // Sixteen floats hold four lanes of up to four channels each.
    float weights[16];
};

// film and lens hold the four u values followed by the four v values, so lane j reads film[j] and
// film[4 + j].
packet_out generate4(const camera_handle& c, const plexo::guid_t& sensor_id, const float (&film)[8],
                     const float (&lens)[8], const float (&time)[4])
{
    packet_out out;
    // The 0x7f fill makes every output slot the call leaves unwritten differ from a written value
    // such as 1.0f.
    std::memset(&out, 0x7f, sizeof out);
    ray_batch_t b;
    b.film = film;
    b.lens = lens;
    b.time = time;
    b.rays = reinterpret_cast<std::byte*>(&out.rays);
    b.stride = sizeof(RTCRay4);
    b.differentials = reinterpret_cast<ray_differential_t*>(&out.diff);
    b.weights = out.weights;
    // A count of one means one packet of four rays.
    b.count = 1;
    // Each sensor is called through its own interface.
    if (sensor_id == iid_sensor_wavelength_simd)
        plexo::iptr<i_sensor_wavelength_simd_t>::query(c.camera, sensor_id)->generate_rays(b);
    else
        plexo::iptr<i_sensor_rgb_simd_t>::query(c.camera, sensor_id)->generate_rays(b);
    return out;
}

void expect_near3(const std::array<float, 3>& a, const std::array<float, 3>& b, float tol)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

} // namespace

TEST(CameraRays, PinholeAndLensOrigins)
{
    const auto pin = make_camera({}, {turned});
    update(pin, 100, 100);
    const auto r = generate(pin, 0.5f, 0.5f).ray;
    // From the position along the camera's -z axis (world -x here).
    expect_near3({r.org_x, r.org_y, r.org_z}, {2, 3, 4}, 0);
    expect_near3({r.dir_x, r.dir_y, r.dir_z}, {-1, 0, 0}, 1e-6f);
    // A valid ray spans [0, ∞), with every mask bit set and id and flags 0.
    EXPECT_EQ(r.tnear, 0);
    EXPECT_EQ(r.tfar, INFINITY);
    EXPECT_EQ(r.mask, 0xffffffffu);
    EXPECT_EQ(r.id, 0u);
    EXPECT_EQ(r.flags, 0u);

    const float radius = 0.3f;
    const auto lens = make_camera({{p::_lens_radius_, boost::any(radius)}, {p::_focal_distance_, boost::any(2.0f)}},
                                  {turned});
    update(lens, 100, 100);
    struct row {
        float lu, lv;
        std::array<float, 3> origin;
    } rows[] = {
        {0.5f, 0.5f, {2, 3, 4}},               // the lens centre
        {1.0f, 0.5f, {2, 3, 4 - radius}},      // r along the camera's x axis (world -z)
        {0.5f, 1.0f, {2, 3 + radius, 4}},      // r along y
        {0.0f, 0.5f, {2, 3, 4 + radius}},
    };
    for (const auto& rw : rows) {
        SCOPED_TRACE(testing::Message() << "lens " << rw.lu << ", " << rw.lv);
        const auto l = generate(lens, 0.5f, 0.5f, rw.lu, rw.lv).ray;
        expect_near3({l.org_x, l.org_y, l.org_z}, rw.origin, 1e-6f);
    }
}

TEST(CameraRays, ThinLensRaysMeetOnThePlaneInFocus)
{
    const float d = 3.0f;
    const auto cam = make_camera({{p::_lens_radius_, boost::any(0.5f)}, {p::_focal_distance_, boost::any(d)}});
    update(cam, 200, 100);
    // A fixed seed keeps the lens samples the same on every run.
    pcg32_t rng;
    rng.seed(7, 11);
    // For each film point, every lens sample must aim at the spot where the pinhole ray through
    // that point crosses the focal plane z = −d.
    for (float u : {0.1f, 0.5f, 0.93f}) {
        for (float v : {0.2f, 0.5f, 0.77f}) {
            const auto pin = make_camera({});
            update(pin, 200, 100);
            const auto centre = generate(pin, u, v).ray;
            // Where the pinhole ray through (u, v) crosses z = -d.
            const float s0 = -d / centre.dir_z;
            for (int i = 0; i < 8; ++i) {
                const auto r = generate(cam, u, v, rng.next_float(), rng.next_float()).ray;
                // The distance along the lens ray to the plane z = −d.
                const float s = (-d - r.org_z) / r.dir_z;
                // With the identity placement the lens lies on z = 0, so every origin has z
                // exactly 0.
                EXPECT_NEAR(r.org_z, 0, 0);
                EXPECT_NEAR(r.org_x + s * r.dir_x, s0 * centre.dir_x, 2e-5);
                EXPECT_NEAR(r.org_y + s * r.dir_y, s0 * centre.dir_y, 2e-5);
            }
        }
    }
}

TEST(CameraRays, PacketsOfFourAgreeWithSingleRays)
{
    pcg32_t rng;
    rng.seed(42, 54);
    for (const auto& c : camera_cases()) {
        SCOPED_TRACE(c.name);
        const auto cam = make_camera(c.params, c.samples);
        // A shutter from 0 to 1 lets sample times cover all the placement keys.
        update(cam, 160, 90, 0, 1);
        for (const auto* sensor : {&iid_sensor_rgb_simd, &iid_sensor_wavelength_simd}) {
            // The rgb packet carries 3 weights per lane and the wavelength packet carries 4.
            const int channels = sensor == &iid_sensor_rgb_simd ? 3 : 4;
            for (int trial = 0; trial < 16; ++trial) {
                float film[8], lens[8], time[4];
                for (float& f : film)
                    f = rng.next_float();
                for (float& f : lens)
                    f = rng.next_float();
                for (float& f : time)
                    f = rng.next_float();
                if (trial == 0)
                    time[0] = 1.0f, time[1] = 0.0f, lens[0] = lens[4] = 0.5f;  // last key, first key, lens centre
                const packet_out out = generate4(cam, *sensor, film, lens, time);
                for (int j = 0; j < 4; ++j) {
                    SCOPED_TRACE(testing::Message() << "trial " << trial << " lane " << j);
                    // The same film, lens and time samples through the single-ray path must give
                    // the same ray as lane j.
                    const auto one = generate(cam, film[j], film[4 + j], lens[j], lens[4 + j], time[j]);
                    const auto& r = out.rays;
                    expect_near3({r.org_x[j], r.org_y[j], r.org_z[j]}, {one.ray.org_x, one.ray.org_y, one.ray.org_z},
                                 1e-5f);
                    expect_near3({r.dir_x[j], r.dir_y[j], r.dir_z[j]}, {one.ray.dir_x, one.ray.dir_y, one.ray.dir_z},
                                 2e-6f);
                    EXPECT_EQ(r.time[j], one.ray.time);
                    EXPECT_EQ(r.tnear[j], 0);
                    EXPECT_EQ(r.tfar[j], INFINITY);
                    EXPECT_EQ(r.mask[j], 0xffffffffu);
                    EXPECT_EQ(r.id[j], 0u);
                    EXPECT_EQ(r.flags[j], 0u);
                    const auto& d = out.diff;
                    expect_near3({d.direction_x[0][j], d.direction_x[1][j], d.direction_x[2][j]},
                                 v3(one.diff.direction_x), 2e-6f);
                    expect_near3({d.direction_y[0][j], d.direction_y[1][j], d.direction_y[2][j]},
                                 v3(one.diff.direction_y), 2e-6f);
                    expect_near3({d.origin_x[0][j], d.origin_x[1][j], d.origin_x[2][j]}, v3(one.diff.origin_x), 1e-5f);
                    expect_near3({d.origin_y[0][j], d.origin_y[1][j], d.origin_y[2][j]}, v3(one.diff.origin_y), 1e-5f);
                }
                // Weights are stored channel by channel for four lanes, 4·channels floats in all.
                for (int w = 0; w < 4 * channels; ++w)
                    EXPECT_EQ(out.weights[w], 1.0f) << w;
                if (channels == 3) {
                    // The rgb sensor writes exactly twelve weights, so slot 12 keeps the 0x7f
                    // fill.
                    EXPECT_NE(out.weights[12], 1.0f) << "the rgb packet weight is 3 x 4 floats";
                }
            }
        }
    }
}

TEST(CameraRays, DifferentialsMatchFiniteDifferences)
{
    const int width = 320, height = 200;
    for (const auto& c : camera_cases()) {
        SCOPED_TRACE(c.name);
        const auto cam = make_camera(c.params, c.samples);
        update(cam, width, height, 0, 1);
        for (auto [u, v, lu, lv, t] : {std::array<float, 5>{0.5f, 0.5f, 0.5f, 0.5f, 0.0f},
                                       std::array<float, 5>{0.1f, 0.8f, 0.9f, 0.2f, 0.3f},
                                       std::array<float, 5>{0.95f, 0.05f, 0.3f, 0.6f, 1.0f}}) {
            // diff.direction_x and direction_y hold the directions of rays offset by one pixel in
            // u and in v.
            const auto main = generate(cam, u, v, lu, lv, t);
            // Origins of the offset rays are the main ray's.
            expect_near3(v3(main.diff.origin_x), {main.ray.org_x, main.ray.org_y, main.ray.org_z}, 0);
            expect_near3(v3(main.diff.origin_y), {main.ray.org_x, main.ray.org_y, main.ray.org_z}, 0);
            // d(direction)/du over one pixel, by central differences, against the offset.
            const float h = 0.25f / width;
            const auto plus = generate(cam, u + h, v, lu, lv, t).ray, minus = generate(cam, u - h, v, lu, lv, t).ray;
            const auto hy = 0.25f / height;
            const auto up = generate(cam, u, v + hy, lu, lv, t).ray, down = generate(cam, u, v - hy, lu, lv, t).ray;
            const std::array<float, 3> dir{main.ray.dir_x, main.ray.dir_y, main.ray.dir_z};
            const std::array<float, 3> ddu{(plus.dir_x - minus.dir_x) / (2 * h), (plus.dir_y - minus.dir_y) / (2 * h),
                                           (plus.dir_z - minus.dir_z) / (2 * h)};
            const std::array<float, 3> ddv{(up.dir_x - down.dir_x) / (2 * hy), (up.dir_y - down.dir_y) / (2 * hy),
                                           (up.dir_z - down.dir_z) / (2 * hy)};
            for (int i = 0; i < 3; ++i) {
                // The one-pixel offset should equal the derivative times one pixel, 1/width in u
                // and 1/height in v.
                EXPECT_NEAR(main.diff.direction_x[i] - dir[i], ddu[i] / width, 2e-4f) << i;
                EXPECT_NEAR(main.diff.direction_y[i] - dir[i], ddv[i] / height, 2e-4f) << i;
            }
            // The offsets are one pixel, not zero.
            EXPECT_GT(std::fabs(main.diff.direction_x[0] - dir[0]) + std::fabs(main.diff.direction_x[1] - dir[1]) +
                          std::fabs(main.diff.direction_x[2] - dir[2]),
                      1e-4f);
        }
    }
}

namespace {

bool all_finite(const void* p, std::size_t bytes)
{
    // Reads the bytes as floats; this holds here because every field before tfar, and every
    // differential field, is a float.
    const auto* f = static_cast<const float*>(p);
    for (std::size_t i = 0; i < bytes / sizeof(float); ++i)
        if (!std::isfinite(f[i]))
            return false;
    return true;
}

} // namespace

TEST(CameraRays, DegenerateCamerasGiveInvalidRaysWithoutNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        plexo::any_map params;
        math::affine placement;
        int width, height;
        float lu, lv;
        bool update;
    } rows[] = {
        {"fov 0", {{p::_fov_, boost::any(0.0f)}}, math::affine::identity(), 64, 64, 0.5f, 0.5f, true},
        {"scale 0", {{p::_scale_, boost::any(0.0f)}}, math::affine::identity(), 64, 64, 0.5f, 0.5f, true},
        {"resolution 0 x 0", {}, math::affine::identity(), 0, 0, 0.5f, 0.5f, true},
        {"lens focused at 0, lens centre",
         {{p::_lens_radius_, boost::any(0.1f)}, {p::_focal_distance_, boost::any(0.0f)}}, math::affine::identity(), 64,
         64, 0.5f, 0.5f, true},
        {"NaN lens radius", {{p::_lens_radius_, boost::any(nan)}}, math::affine::identity(), 64, 64, 0.7f, 0.2f, true},
        {"NaN placement", {},
         placement(simd::float4(nan), simd::float4(0, 1, 0, 0), simd::float4(0, 0, 1, 0), simd::float4(0, 0, 0, 1)), 64,
         64, 0.5f, 0.5f, true},
        {"never updated", {}, math::affine::identity(), 64, 64, 0.5f, 0.5f, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto cam = make_camera(r.params, {r.placement});
        if (r.update)
            update(cam, r.width, r.height);

        const auto one = generate(cam, 0.25f, 0.75f, r.lu, r.lv);
        // Everything but the far distance (-inf marks the ray invalid) is finite.
        EXPECT_TRUE(all_finite(&one.ray, offsetof(RTCRay, tfar)));
        EXPECT_TRUE(all_finite(&one.diff, sizeof one.diff));
        EXPECT_EQ(one.ray.tfar, -INFINITY);
        EXPECT_TRUE(is_invalid_ray(one.ray.tnear, one.ray.tfar));
        EXPECT_EQ(one.ray.mask, 0u);
        // An invalid ray has a zero direction, mask 0 and zero weights, so it neither intersects
        // anything nor adds to the image.
        EXPECT_EQ(one.ray.dir_x * one.ray.dir_x + one.ray.dir_y * one.ray.dir_y + one.ray.dir_z * one.ray.dir_z, 0);
        for (float w : one.weight)
            EXPECT_EQ(w, 0);

        const float film[8] = {0.25f, 0.5f, 0.75f, 0.1f, 0.75f, 0.5f, 0.25f, 0.9f};
        // The same lens sample in all four lanes, u values then v values, matching the packet
        // layout.
        const float lens[8] = {r.lu, r.lu, r.lu, r.lu, r.lv, r.lv, r.lv, r.lv};
        const float time[4] = {0, 0.3f, 0.6f, 1};
        const packet_out four = generate4(cam, iid_sensor_wavelength_simd, film, lens, time);
        EXPECT_TRUE(all_finite(&four.rays, offsetof(RTCRay4, tfar)));
        EXPECT_TRUE(all_finite(&four.diff, sizeof four.diff));
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(is_invalid_ray(four.rays.tnear[j], four.rays.tfar[j])) << j;
            EXPECT_EQ(four.rays.mask[j], 0u) << j;
        }
        for (float w : four.weights)
            EXPECT_EQ(w, 0);
    }
}

TEST(CameraRays, BatchBoundsAreKept)
{
    const auto cam = make_camera({});
    update(cam, 32, 32);
    // Film and lens samples for two rays, and one time each.
    const float film[4] = {0.5f, 0.5f, 0.2f, 0.2f}, lens[4] = {0.5f, 0.5f, 0.5f, 0.5f}, time[2] = {0, 0};
    RTCRayHit records[2];
    // The 0xab fill marks bytes the sensor must not touch.
    std::memset(records, 0xab, sizeof records);
    ray_differential_t diffs[2];
    float weights[8];
    std::memset(weights, 0, sizeof weights);
    ray_batch_t b;
    b.film = film;
    b.lens = lens;
    b.time = time;
    b.rays = reinterpret_cast<std::byte*>(records);
    b.stride = sizeof(RTCRayHit);
    b.differentials = diffs;
    b.weights = weights;

    b.count = 0;  // nothing written
    rgb_sensor(cam)->generate_rays(b);
    // With count 0, the first record byte and the first weight keep their fill values.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(records)[0], 0xab);
    EXPECT_EQ(weights[0], 0);

    b.count = 2;  // a stride of 80 leaves the hit parts alone
    // The stride is a full ray-plus-hit record, so only the ray part of each record is written.
    rgb_sensor(cam)->generate_rays(b);
    for (const auto& r : records) {
        // tnear 0 shows each ray part was written over the fill.
        EXPECT_EQ(r.ray.tnear, 0);
        const auto* hit = reinterpret_cast<const unsigned char*>(&r.hit);
        for (std::size_t i = 0; i < sizeof r.hit; ++i)
            ASSERT_EQ(hit[i], 0xab) << i;
    }
    EXPECT_GT(records[1].ray.dir_x, records[0].ray.dir_x - 1);  // the second ray is not the first
    EXPECT_NE(records[1].ray.dir_y, records[0].ray.dir_y);
    // The weights were zeroed first, so every slot reading 1 shows the call wrote all of them.
    for (float w : weights)
        EXPECT_EQ(w, 1);
}
