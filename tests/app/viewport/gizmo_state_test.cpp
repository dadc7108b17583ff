#include "app/viewport/gizmo_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A camera at (0, 0, 10) looking down -z.
app::gl_matrix_t camera_at_10()
{
    app::gl_matrix_t m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    return m;
}

// gluPerspective(60, 1, 0.1, 100) written out: no GL context is needed.
app::gl_matrix_t perspective()
{
    const double f = 1 / std::tan(30 * 3.14159265358979 / 180), n = 0.1, fa = 100;
    return {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa), 0};
}

TEST(GizmoState, DecodesPickColours)
{
    struct row {
        unsigned char r, g, b;
        int id;
    };
    for (const row& r : {row{0, 0, 0, -1}, row{16, 0, 0, 0}, row{32, 0, 0, 1}, row{96, 0, 0, 5}, row{160, 0, 0, 9}})
        EXPECT_EQ(app::decode_pick_id(r.r, r.g, r.b), r.id) << int(r.r);
}

TEST(GizmoState, HandleIsFiftyPixelsPerUnitWhateverTheDistance)
{
    const app::gl_matrix_t proj = perspective();
    const int viewport[4] = {0, 0, 200, 200};
    for (float pixel_scale : {1.0f, 2.0f}) {
        for (float depth : {0.0f, -20.0f}) {
            app::gizmo_state_t g;
            g.center = {1, 0.5f, depth, 0};
            ASSERT_TRUE(g.update_projection(camera_at_10().data(), proj.data(), viewport, pixel_scale));
            // One gizmo unit along x (the longest screen axis here) spans 50 x pixel_scale pixels.
            const app::gizmo_vec2_t a = g.project(g.center);
            const app::gizmo_vec2_t b = g.project({g.center[0] + float(g.scale), g.center[1], g.center[2], 0});
            EXPECT_NEAR(std::hypot(b[0] - a[0], b[1] - a[1]) * 200, 50 * pixel_scale, 0.5) << depth;
        }
    }
}

TEST(GizmoState, CentreOnTheCameraPlaneIsNotShown)
{
    app::gizmo_state_t g;
    g.scale = 7;
    g.center = {0, 0, 10, 0}; // eye-space z = 0
    const int viewport[4] = {0, 0, 200, 200};
    EXPECT_FALSE(g.update_projection(camera_at_10().data(), perspective().data(), viewport, 1));
    EXPECT_EQ(g.scale, 1.0);
}

TEST(GizmoState, CentreOutsideTheViewportKeepsItsScale)
{
    app::gizmo_state_t g;
    g.scale = 7;
    g.center = {50, 0, 0, 0};
    const int viewport[4] = {0, 0, 200, 200};
    EXPECT_FALSE(g.update_projection(camera_at_10().data(), perspective().data(), viewport, 1));
    EXPECT_EQ(g.scale, 7.0);
}

TEST(GizmoState, DepthRangeEnclosesTheHandleAndStaysPositive)
{
    app::gizmo_state_t g;
    g.scale = 2;
    double n = 0, f = 0;
    g.get_depth_range(camera_at_10().data(), n, f); // centre 10 in front
    EXPECT_DOUBLE_EQ(n, 6.0);
    EXPECT_DOUBLE_EQ(f, 14.0);

    g.center = {0, 0, 30, 0}; // 20 behind the camera
    g.get_depth_range(camera_at_10().data(), n, f);
    EXPECT_EQ(n, double(1e-9f));
    EXPECT_EQ(f, double(1e-9f));
}

TEST(GizmoState, UnprojectLandsOnTheNearPlaneUnderTheSamePoint)
{
    app::gizmo_state_t g;
    const app::gl_matrix_t view = camera_at_10(), proj = perspective();
    const int viewport[4] = {0, 0, 200, 200};
    g.update_projection(view.data(), proj.data(), viewport, 1);
    const app::gizmo_vec3_t p{1.5f, -2, 3, 0};
    const app::gizmo_vec2_t screen = g.project(p);
    const app::gizmo_vec3_t q = g.unproject(screen);
    EXPECT_NEAR(q[2], 10 - 0.1, 1e-4); // near plane 0.1 in front of the eye
    // Same direction from the eye.
    EXPECT_NEAR(q[0] / 0.1, p[0] / 7.0, 1e-3);
    EXPECT_NEAR(q[1] / 0.1, p[1] / 7.0, 1e-3);
    // y counts from the top: a point above the centre is in the upper half.
    EXPECT_LT(g.project({0, 1, 0, 0})[1], 0.5f);
}

TEST(GizmoState, ClosestPointOnAnAxis)
{
    app::gizmo_state_t g;
    g.center = {1, 2, 0, 0};
    float s = -1, t = -1;
    // A ray straight down through (4, 2, 5) meets the x axis through the centre at s = 3, t = 5.
    ASSERT_TRUE(g.closest_on_axis({1, 0, 0, 0}, {4, 2, 5, 0}, {0, 0, -1, 0}, s, t));
    EXPECT_NEAR(s, 3, 1e-6);
    EXPECT_NEAR(t, 5, 1e-6);
    // Skew lines: the ray passes 1 above the axis.
    ASSERT_TRUE(g.closest_on_axis({1, 0, 0, 0}, {2, 0, 1, 0}, {0, 1, 0, 0}, s, t));
    EXPECT_NEAR(s, 1, 1e-6);
    EXPECT_NEAR(t, 2, 1e-6);

    s = t = 42;
    EXPECT_FALSE(g.closest_on_axis({1, 0, 0, 0}, {0, 0, 5, 0}, {-1, 0, 0, 0}, s, t));
    EXPECT_EQ(s, 42);
    EXPECT_EQ(t, 42);
}

TEST(GizmoState, MatrixHelpers)
{
    const app::gl_matrix_t m = app::make_gl_matrix_from_axes({0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0});
    const std::array<double, 4> p = app::transform_point(m.data(), 1, 0, 0, 1); // x axis goes to (0, 1, 0)
    EXPECT_DOUBLE_EQ(p[0], 0);
    EXPECT_DOUBLE_EQ(p[1], 1);
    EXPECT_DOUBLE_EQ(p[3], 1);
    const std::array<double, 4> moved = app::transform_point(camera_at_10().data(), 1, 2, 3, 1);
    EXPECT_DOUBLE_EQ(moved[2], -7);
}

} // namespace
