// The perspective camera's film window, keys, matrices, auto focus and interfaces.

#include "camera_test_support.h"

#include "camera/film_window.h"
#include "ids.h"

#include "scenix/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace camera_test;
namespace p = scenix::params;

namespace {

plexo::any_map fov_params(float fov) { return {{p::_fov_, boost::any(fov)}}; }

} // namespace

TEST(PerspectiveCamera, FilmWindowOfFov30AtTwoToOne)
{
    // tan 15° is half of the 30° field of view. With aspect 2 the window spans ±t15 vertically and
    // ±2·t15 horizontally.
    const float t15 = std::tan(15.0f * 3.14159265f / 180.0f);
    struct row {
        const char* name;
        plexo::any_map params;
        float l, r, b, t;
    } rows[] = {
        {"defaults (fov 30)", {}, -2 * t15, 2 * t15, -t15, t15},
        {"fov 30, scale 1", {{p::_fov_, boost::any(30.0f)}, {p::_scale_, boost::any(1.0f)}}, -2 * t15, 2 * t15, -t15, t15},
        {"centre (1, 0) shifts right by half a width", {{p::_center_, boost::any(scenix::math::vec2f(1.0f, 0.0f))}},
         0, 4 * t15, -t15, t15},
        {"centre (0, -1) shifts down", {{p::_center_, boost::any(scenix::math::vec2f(0.0f, -1.0f))}},
         -2 * t15, 2 * t15, -2 * t15, 0},
        {"scale 0.5 zooms in", {{p::_scale_, boost::any(0.5f)}}, -t15, t15, -0.5f * t15, 0.5f * t15},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Time 0 and aspect 2, matching the 2:1 rows above.
        const film_window_t w = film_window(r.params, 0, 2.0f);
        EXPECT_NEAR(w.left, r.l, 1e-6);
        EXPECT_NEAR(w.right, r.r, 1e-6);
        EXPECT_NEAR(w.bottom, r.b, 1e-6);
        EXPECT_NEAR(w.top, r.t, 1e-6);
    }
}

TEST(PerspectiveCamera, FilmCornersAndCentreLandOnTheWindow)
{
    const auto cam = make_camera(fov_params(30));
    update(cam, 200, 100);
    // 200x100 gives aspect 2.
    EXPECT_FLOAT_EQ(cam.impl()->aspect(), 2.0f);
    const float t15 = std::tan(15.0f * 3.14159265f / 180.0f);
    struct row {
        float u, v;
        float x, y;  // the film point on the plane z = -1
    } rows[] = {{0.5f, 0.5f, 0, 0}, {0, 0, -2 * t15, t15}, {1, 1, 2 * t15, -t15}, {1, 0, 2 * t15, t15}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "film " << r.u << ", " << r.v);
        const auto ray = generate(cam, r.u, r.v).ray;
        // The ray direction is the unit vector of (x, y, −1).
        const float len = std::sqrt(r.x * r.x + r.y * r.y + 1);
        EXPECT_NEAR(ray.dir_x, r.x / len, 1e-5);
        EXPECT_NEAR(ray.dir_y, r.y / len, 1e-5);
        EXPECT_NEAR(ray.dir_z, -1 / len, 1e-5);
        // Identity placement and no lens radius put every origin exactly at 0.
        EXPECT_EQ(ray.org_x, 0);
        EXPECT_EQ(ray.org_y, 0);
        EXPECT_EQ(ray.org_z, 0);
    }
}

TEST(PerspectiveCamera, KeysFollowTheTransformAndTheShutter)
{
    // The placement moves 7 units along x over the shutter: key k sits at x = k.
    const auto moving = {math::affine::identity(),
                         placement(simd::float4(1, 0, 0, 0), simd::float4(0, 1, 0, 0), simd::float4(0, 0, 1, 0),
                                   simd::float4(7, 0, 0, 1))};
    const auto cam = make_camera({{p::_lens_radius_, boost::any(0.25f)}, {p::_focal_distance_, boost::any(3.0f)}},
                                 moving);
    update(cam, 64, 32, 5, 5);  // shutter open = close: parameters read at one time
    // The eight keys sample the placement across the shutter; camera_keys_t::index(element, key)
    // addresses one matrix element of one key.
    const camera_keys_t& keys = cam.impl()->keys();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // With eight keys spread evenly from the first placement to the second, key k sits k/7 of
        // the way, so its x is 7·k/7 = k.
        EXPECT_NEAR(keys.camera[camera_keys_t::index(9, k)], float(k), 1e-5);  // position x
        EXPECT_EQ(keys.camera[camera_keys_t::index(0, k)], 1.0f);               // x axis x
        EXPECT_EQ(keys.lens_radius[k], 0.25f);
        EXPECT_EQ(keys.focal_distance[k], 3.0f);
    }
    // The keys store reciprocal resolution, so 64x32 gives 1/64 and 1/32.
    EXPECT_NEAR(keys.inv_width, 1.0f / 64, 1e-8);
    EXPECT_NEAR(keys.inv_height, 1.0f / 32, 1e-8);

    struct row {
        float time, x;
    } rows[] = {{0, 0}, {1, 7}, {0.5f, 3.5f}, {3.0f / 7.0f, 3}, {2.0f, 7}, {-1.0f, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.time);
        // Lens sample (0.5, 0.5) is the lens centre, so the 0.25 radius does not move the origin
        // and x follows only the placement.
        const auto ray = generate(cam, 0.5f, 0.5f, 0.5f, 0.5f, r.time).ray;
        EXPECT_NEAR(ray.org_x, r.x, 1e-5);
        EXPECT_EQ(ray.time, r.time);
    }
}

TEST(PerspectiveCamera, ViewMatrixIsTheInversePlacement)
{
    double m[16];
    const auto at_origin = make_camera({});
    ASSERT_TRUE(at_origin.camera->get_view_matrix(0, m));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-6) << i;  // the refined reciprocal of det 1

    // Turned 90° about y (looking down -x) and standing at (2, 3, 4): world point
    // position + (-cz) sits 1 unit in front, at camera (0, 0, -1).
    const auto cam = make_camera({}, {placement(simd::float4(0, 0, -1, 0), simd::float4(0, 1, 0, 0),
                                                simd::float4(1, 0, 0, 0), simd::float4(2, 3, 4, 1))});
    ASSERT_TRUE(cam.camera->get_view_matrix(0, m));
    // Position (2, 3, 4) minus the camera's z axis (1, 0, 0) gives (1, 3, 4), one unit ahead along
    // the view.
    const double world[4] = {1, 3, 4, 1};
    double camera[4] = {};
    // Column-major multiply, as in the GL layout.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            camera[row] += m[4 * col + row] * world[col];
    EXPECT_NEAR(camera[0], 0, 1e-6);
    EXPECT_NEAR(camera[1], 0, 1e-6);
    EXPECT_NEAR(camera[2], -1, 1e-6);
    // The view matrix is affine, so w stays exactly 1.
    EXPECT_EQ(camera[3], 1);
}

TEST(PerspectiveCamera, ProjectionUsesTheLastUpdatesAspect)
{
    const float t15 = std::tan(15.0f * 3.14159265f / 180.0f);
    const auto cam = make_camera(fov_params(30));
    double m[16];
    // Before any update the aspect is 1, so both focal terms equal 1/tan 15°.
    ASSERT_TRUE(cam.camera->get_projection_matrix(0, 1, 100, m));  // before any update: aspect 1
    EXPECT_NEAR(m[0], 1 / t15, 1e-5);
    EXPECT_NEAR(m[5], 1 / t15, 1e-5);
    update(cam, 300, 100);
    ASSERT_TRUE(cam.camera->get_projection_matrix(0, 1, 100, m));
    // After a 300x100 update the aspect is 3, so m[0] divides by 3 while m[5] is unchanged.
    EXPECT_NEAR(m[0], 1 / (3 * t15), 1e-5);
    EXPECT_NEAR(m[5], 1 / t15, 1e-5);
    // With near 1 and far 100, −(f+n)/(f−n) = −101/99 and −2fn/(f−n) = −200/99. m[11] = −1 and
    // m[15] = 0 make clip w equal to −z.
    EXPECT_NEAR(m[10], -101.0 / 99.0, 1e-12);
    EXPECT_NEAR(m[14], -200.0 / 99.0, 1e-12);
    EXPECT_EQ(m[11], -1);
    EXPECT_EQ(m[15], 0);
}

namespace {

// A scene holding the plane z = -depth (world space); every other query finds nothing.
struct plane_scene : fakes::scene {
    explicit plane_scene(float d) : depth(d) {}
    // Solves org_z + t·dir_z = −depth. Only rays heading towards −z are tried, and a t outside
    // [tnear, tfar] counts as a miss. A negative depth puts the plane behind a camera at the
    // origin, so the centre ray gets a negative t and misses.
    void intersect(RTCIntersectArguments&, RTCRayHit& r) const override
    {
        if (r.ray.dir_z >= 0)
            return;
        const float t = (-depth - r.ray.org_z) / r.ray.dir_z;
        if (t < r.ray.tnear || t > r.ray.tfar)
            return;
        // A hit shortens tfar to the hit distance and fills the ids, which is how the caller tells
        // a hit from a miss.
        r.ray.tfar = t;
        r.hit.geomID = 0;
        r.hit.instID[0] = 1;
        r.hit.primID = 0;
    }
    float depth;
};

} // namespace

TEST(PerspectiveCamera, AutoFocusMeasuresAlongTheCentreLine)
{
    struct row {
        const char* name;
        boost::any auto_focus;
        float plane;
        float expected;
    } rows[] = {
        {"on, plane at 5", boost::any(true), 5, 5},
        {"on, nothing in view", boost::any(true), -5, 2},
        {"off", boost::any(false), 5, 2},
        {"not a bool counts as off", boost::any(1), 5, 2},
        {"absent", boost::any(), 5, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        plexo::any_map params{{p::_focal_distance_, boost::any(2.0f)}, {p::_lens_radius_, boost::any(0.1f)}};
        // An empty any means the key is left out of the map entirely.
        if (!r.auto_focus.empty())
            params[p::_auto_focus_] = r.auto_focus;
        const auto cam = make_camera(params);
        // The scene is passed to update, which is where auto focus measures.
        update(cam, 64, 64, 0, 0, plexo::iptr<i_scene_t>(new plane_scene(r.plane)));
        for (float d : cam.impl()->keys().focal_distance)
            EXPECT_NEAR(d, r.expected, 1e-5);
    }
}

TEST(PerspectiveCamera, UpdateWithoutProgressFailsBeforeChangingState)
{
    const auto cam = make_camera({});
    // A null progress callback throws std::bad_function_call, so the callback is invoked as a
    // std::function. Aspect and inv_width must keep their defaults of 1, showing that the 400x100
    // size was not stored before the throw.
    EXPECT_THROW(cam.camera->update(nullptr, plexo::iptr<i_scene_t>(new fakes::scene), {400, 100}, 0, 0),
                 std::bad_function_call);
    EXPECT_EQ(cam.impl()->aspect(), 1.0f);
    EXPECT_EQ(cam.impl()->keys().inv_width, 1.0f);

    int calls = 0;
    float last = -1;
    cam.camera->update([&](float f, const std::string& text) { ++calls; last = f; EXPECT_EQ(text, "Updating Camera"); },
                       plexo::iptr<i_scene_t>(new fakes::scene), {400, 100}, 0, 0);
    // Progress is reported twice for one update, ending at 1.0.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(last, 1.0f);
}

TEST(PerspectiveCamera, SetParamsMergesAndTakesEffectAtTheNextUpdate)
{
    const auto cam = make_camera({{p::_fov_, boost::any(30.0f)}, {p::_scale_, boost::any(0.5f)}});
    update(cam, 100, 100);
    const auto inst = plexo::iptr<i_instance_t>::query(cam.camera, iid_instance);
    ASSERT_TRUE(inst);
    // Only fov is passed; scale 0.5 must survive, so set_params merges rather than replaces.
    inst->set_params({{p::_fov_, boost::any(90.0f)}});
    EXPECT_EQ(boost::any_cast<float>(inst->get_params().at(p::_scale_)), 0.5f);
    // Not before the update...
    EXPECT_NEAR(generate(cam, 1, 0.5f).ray.dir_x, std::sin(std::atan(0.5f * std::tan(15 * 3.14159265f / 180))), 1e-5);
    update(cam, 100, 100);
    // ... but after it: tan 45° · 0.5 at the right edge.
    EXPECT_NEAR(generate(cam, 1, 0.5f).ray.dir_x, std::sin(std::atan(0.5f)), 1e-5);
}

TEST(PerspectiveCamera, SensorsShareTheCamerasIdentityAndCount)
{
    const auto cam = make_camera({});
    const plexo::guid_t* sensors[] = {&iid_sensor_rgb, &iid_sensor_rgb_simd, &iid_sensor_wavelength,
                                      &iid_sensor_wavelength_simd};
    std::vector<plexo::i_unknown_t*> seen;
    // Each sensor id must resolve on the camera, lead back to the same camera object, and offer
    // the instance interface.
    for (const auto* id : sensors) {
        auto s = plexo::iptr<plexo::i_unknown_t>::query(cam.camera, *id);
        ASSERT_TRUE(s);
        seen.push_back(s.get());
        // Through the sensor back to the camera and its instance interface.
        EXPECT_EQ(plexo::iptr<i_camera_t>::query(s, iid_camera).get(), cam.camera.get());
        EXPECT_TRUE(plexo::iptr<i_instance_t>::query(s, iid_instance));
    }
    // The four sensor interfaces are distinct pointers.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]);

    // The camera lives as long as a sensor reference does.
    auto sensor = rgb_sensor(cam);
    // add_ref on a sensor returns the new count, and releasing through the camera returns one
    // less, so sensor and camera share one reference count.
    const long count = sensor->add_ref();
    EXPECT_EQ(cam.camera->release(), count - 1);
}
