/*
 * Checks how camera views are read from and written to transform maps, and the camera edits built
 * on them. A view is read from SRT, look-at and channel maps, and a write turns the map into a
 * channel. Bake-center and two-point perspective change both the transform and the lens, and
 * `evaluate_camera` frames a box. Each refusal must return false and leave every map it was given
 * equal to what it was before. The helpers build look-at and lens maps and compare maps through
 * their ordering.
 */
#include "app/core/camera/camera_view.h"

#include "app/core/document/param_access.h"
#include "app/core/geometry/affine_math.h"
#include "app/core/scene_graph_test_support.h"

#include "plexo/any_compare.h"
#include "scenix/camera_scenes.h"
#include "scenix/lookup.h"
#include "scenix/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace graph_test;
using plexo::any_map;

// Single-precision pi, used to turn degree angles into radians.
constexpr float pi = 3.14159265f;

bool same(const any_map& a, const any_map& b)
{
    // Two maps count as equal when neither orders before the other under `any_map_less`, so no
    // `operator==` on `boost::any` values is needed.
    return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a);
}

void expect_near(const vec3f& a, const vec3f& b, float tolerance, const char* what)
{
    // Compares the three lanes one by one, so a failure names the lane and the value being
    // checked.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " lane " << i;
}

any_map look_at(const vec3f& eye, const vec3f& target, const vec3f& up = {0.f, 0.f, 1.f})
{
    // A look-at transform map whose up vector defaults to +z, the world's vertical in these tests.
    return {{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, eye}, {sp::_target_, target}, {sp::_up_, up}};
}

any_map lens(float fov, const vec2f& center = {0.f, 0.f}, float scale = 1.f)
{
    // A lens map with no shift (center 0,0) and scale 1 unless given; the field-of-view tests
    // below use 30, whose half angle is 15°.
    return {{sp::_fov_, fov}, {sp::_center_, center}, {sp::_scale_, scale}};
}

struct view_t {
    vec3f eye, target, up;
};

view_t view_of(const any_map& transform)
{
    view_t v;
    // Reads the view at 0, and reports a refusal as a test failure so the caller needs no check of
    // its own.
    EXPECT_TRUE(app::get_camera_view(transform, 0, v.eye, v.target, v.up));
    return v;
}

// A 90° rotation about x turns the camera's own -z view direction into world +y and its +y up into
// world +z; the eye stays at the origin because no translation is given.
TEST(CameraView, SrtQuarterTurnAboutXLooksAlongY)
{
    const any_map srt = {{sp::_xform_type_, sp::_srt_}, {sp::_rotation_, vec3f(90.f, 0.f, 0.f)}};
    const view_t v = view_of(srt);
    expect_near(v.eye, vec3f(0.f, 0.f, 0.f), 1e-6f, "eye");
    expect_near(v.target, vec3f(0.f, 1.f, 0.f), 1e-6f, "target");
    expect_near(v.up, vec3f(0.f, 0.f, 1.f), 1e-6f, "up");
}

TEST(CameraView, ReadsEachKindAndRefusesTheOthers)
{
    vec3f e, t, u;
    EXPECT_FALSE(app::get_camera_view({}, 0, e, t, u)) << "no type";
    // The type must be stored as a `plexo::ustring`; the same text held in a `std::string` is
    // refused, not converted.
    EXPECT_FALSE(app::get_camera_view({{sp::_xform_type_, std::string("_lookat_")}}, 0, e, t, u)) << "a type that is no ustring";
    EXPECT_FALSE(app::get_camera_view({{sp::_xform_type_, sp::_matrix_}}, 0, e, t, u));
    EXPECT_FALSE(app::get_camera_view({{sp::_xform_type_, sp::_anim_channel_}}, 0, e, t, u)) << "no channel";
    // A look-at map missing its target and up throws `plexo::key_not_found` rather than returning
    // false.
    EXPECT_THROW(app::get_camera_view({{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, vec3f(1.f, 0.f, 0.f)}}, 0, e, t, u),
                 plexo::key_not_found);

    // Written views come back from the channel; another scene of one is refused.
    any_map transform = look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    // Writing a view rewrites the map's type to an animation channel, whatever kind it held
    // before, as the next check shows.
    ASSERT_TRUE(app::set_camera_view(lens(30.f), 0, {1.f, 2.f, 3.f}, {4.f, 2.f, 3.f}, {0.f, 0.f, 1.f}, transform));
    EXPECT_EQ(app::get_param<plexo::ustring>(transform, sp::_xform_type_), sp::_anim_channel_);
    const view_t v = view_of(transform);
    // With a tolerance of zero, the written eye and target must come back bit for bit.
    expect_near(v.eye, vec3f(1.f, 2.f, 3.f), 0.f, "eye");
    expect_near(v.target, vec3f(4.f, 2.f, 3.f), 0.f, "target");
    EXPECT_FALSE(app::get_camera_view(transform, 1, e, t, u));
}

TEST(CameraView, MatrixViewTakesTheTargetAtTheEyesDistanceButAtLeastOne)
{
    struct row_t {
        vec3f eye;
        float distance;
    };
    // The target sits along -z at the eye's distance from the origin, raised to at least 1:
    // |(0,0,0.5)| = 0.5 becomes 1, while |(0,3,4)| = 5 is kept.
    for (const row_t& r : {row_t{{0.f, 0.f, 0.5f}, 1.f}, row_t{{0.f, 3.f, 4.f}, 5.f}}) {
        scenix::matrix_t m;
        m.c[2] = {0.f, 0.f, 2.f, 0.f}; // a scaled z axis still gives a unit direction
        m.c[3] = {r.eye[0], r.eye[1], r.eye[2], 1.f};
        vec3f e, t, u;
        app::matrix_to_camera_view(m, e, t, u);
        expect_near(t, r.eye - vec3f(0.f, 0.f, r.distance), 1e-6f, "target");
        // Up comes out as +y with exact equality, whatever the length of the z column.
        expect_near(u, vec3f(0.f, 1.f, 0.f), 0.f, "up");
    }
}

TEST(CameraView, WritingRefusesUnusableViewsAndLeavesTheMap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row_t {
        const char* what;
        vec3f eye, target, up;
    };
    // Each row must be refused. In the first, the target differs from the eye by about one float
    // step in z, so there is no usable direction. A NaN in the eye or an infinite up vector is
    // refused the same way.
    const row_t rows[] = {
        {"eye on target", {1.f, 1.f, 1.f}, {1.f, 1.f, 1.0000001f}, {0.f, 0.f, 1.f}},
        {"NaN", {nan, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}},
        {"infinite up", {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, inf}},
    };
    const any_map before = look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f});
    for (const row_t& r : rows) {
        any_map transform = before;
        EXPECT_FALSE(app::set_camera_view(lens(30.f), 0, r.eye, r.target, r.up, transform)) << r.what;
        // A refused write leaves the whole map as it was, not only the view keys.
        EXPECT_TRUE(same(transform, before)) << r.what;
    }
}

TEST(BakeCameraCenter, NoShiftNoScaleChangesNothing)
{
    any_map transform = look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}), camera = lens(30.f);
    const any_map t0 = transform, c0 = camera;
    // With zero shift and scale 1 the bake still reports success, but it must write nothing at
    // all.
    EXPECT_TRUE(app::bake_camera_center(transform, camera));
    EXPECT_TRUE(same(transform, t0));
    EXPECT_TRUE(same(camera, c0));
}

TEST(BakeCameraCenter, ShiftedLensBecomesATargetOnTheShiftedRay)
{
    // Looking along +x from the origin, up +z: camera x is world -y, camera y is world z.
    any_map transform = look_at({0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}), camera = lens(30.f, {0.f, 0.5f}, 2.f);
    ASSERT_TRUE(app::bake_camera_center(transform, camera));
    const view_t v = view_of(transform);
    // h is the tangent of half of the 30° field of view, so a lens shift of 1 spans half the
    // picture height.
    const float h = std::tan(15.f * pi / 180.f);
    // A camera-y shift of 0.5 tilts the ray by 0.5·h toward world z. The new target lies on that
    // ray, 4 away from the eye, which is the old eye-to-target distance.
    expect_near(v.target, app::normalize(vec3f(1.f, 0.f, 0.5f * h)) * 4.f, 1e-5f, "target");
    EXPECT_NEAR(app::length(v.target - v.eye), 4.f, 1e-5f) << "the old distance";
    EXPECT_NEAR(dot(v.up, v.target - v.eye), 0.f, 1e-5f) << "up stays square to the view";
    EXPECT_GT(v.up[2], 0.9f);
    // After baking, the lens center is reset to 0,0 and the scale to 1. The fallbacks of 9 would
    // show up if either key were missing instead.
    const vec2f c = scenix::get(camera, sp::_center_, 0.f, vec2f(9.f, 9.f));
    EXPECT_EQ(c[0], 0.f);
    EXPECT_EQ(c[1], 0.f);
    EXPECT_EQ(scenix::get(camera, sp::_scale_, 0.f, 9.f), 1.f);
}

TEST(TwoPointPerspective, LevelsAPitchedViewAndShiftsTheLens)
{
    const float pitch = 20.f * pi / 180.f;
    const vec3f eye(1.f, 2.f, 3.f);
    // The view is pitched 20° up from the horizontal, with its target 10 away from the eye.
    any_map transform = look_at(eye, eye + vec3f(0.f, std::cos(pitch), std::sin(pitch)) * 10.f), camera = lens(30.f);
    ASSERT_TRUE(app::make_two_point_perspective(transform, camera));
    const view_t v = view_of(transform);
    EXPECT_NEAR(v.target[2], eye[2], 1e-5f) << "target at eye height";
    EXPECT_NEAR(app::length(v.target - v.eye), 10.f, 1e-4f);
    expect_near(v.up, vec3f(0.f, 0.f, 1.f), 0.f, "up");
    const vec2f c = scenix::get(camera, sp::_center_, 0.f, vec2f(9.f, 9.f));
    EXPECT_EQ(c[0], 0.f);
    // The vertical shift is tan(20°)/tan(15°) ≈ 0.3640/0.2679 ≈ 1.358, which keeps the old view
    // centre in the same place in the picture once the view is level.
    EXPECT_NEAR(c[1], 1.358f, 0.001f);
}

TEST(TwoPointPerspective, CloseTargetMovesToTheLeastDistance)
{
    const vec3f eye(0.f, 0.f, 0.f);
    // A target only 0.001 away is pushed out to a distance of 0.01 instead of being kept that
    // close.
    any_map transform = look_at(eye, {0.f, 0.001f, 0.f}), camera = lens(30.f);
    ASSERT_TRUE(app::make_two_point_perspective(transform, camera));
    EXPECT_NEAR(app::length(view_of(transform).target - eye), 0.01f, 1e-6f);

    any_map shifted = look_at(eye, {0.f, 0.001f, 0.f}), shifted_lens = lens(30.f, {0.1f, 0.f});
    ASSERT_TRUE(app::bake_camera_center(shifted, shifted_lens));
    EXPECT_NEAR(app::length(view_of(shifted).target - eye), 0.01f, 1e-6f);
}

TEST(TwoPointPerspective, RefusalsLeaveBothMaps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row_t {
        const char* what;
        any_map transform, camera;
    };
    // Each row is refused. Looking straight down or up leaves no horizontal direction to level to.
    // A field of view outside the open range 0 to 180, or a NaN one, is refused as well, and so is
    // an empty transform map.
    const row_t rows[] = {
        {"straight down", look_at({0.f, 0.f, 10.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}), lens(30.f)},
        {"straight up", look_at({0.f, 0.f, 0.f}, {0.001f, 0.f, 10.f}, {0.f, 1.f, 0.f}), lens(30.f)},
        {"fov 0", look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.2f}), lens(0.f, {0.f, 0.3f})},
        {"fov -10", look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.2f}), lens(-10.f)},
        {"fov 180", look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.2f}), lens(180.f, {0.f, 0.3f})},
        {"fov 250", look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.2f}), lens(250.f)},
        {"fov NaN", look_at({0.f, 0.f, 0.f}, {1.f, 0.f, 0.2f}), lens(nan, {0.f, 0.3f})},
        {"no view", {}, lens(30.f)},
    };
    for (const row_t& r : rows) {
        any_map transform = r.transform, camera = r.camera;
        EXPECT_FALSE(app::make_two_point_perspective(transform, camera)) << r.what;
        EXPECT_TRUE(same(transform, r.transform)) << r.what;
        EXPECT_TRUE(same(camera, r.camera)) << r.what;
    }
    // Only rows whose lens has a vertical shift are run through the bake, since a lens with no
    // shift has nothing to bake. Those rows, with a field of view of 0, 180 or NaN, must be
    // refused there too, and the transform must stay unchanged.
    for (const row_t& r : rows) {
        const bool shifted = scenix::get(r.camera, sp::_center_, 0.f, vec2f(0.f, 0.f))[1] != 0.f;
        if (!shifted)
            continue;
        any_map transform = r.transform, camera = r.camera;
        EXPECT_FALSE(app::bake_camera_center(transform, camera)) << r.what;
        EXPECT_TRUE(same(transform, r.transform)) << r.what;
    }
}

TEST(BboxCorners, XSlowestZFastest)
{
    scenix::box_t box;
    box.min = vec3f(0.f, 1.f, 2.f);
    box.max = vec3f(10.f, 11.f, 12.f);
    // Corner k takes max along x, y or z when bit 4, 2 or 1 of k is set. So index 1 moves z only,
    // index 4 moves x only and index 7 is the max corner.
    const auto c = app::bbox_corners(box);
    ASSERT_EQ(c.size(), 8u);
    expect_near(c[0], box.min, 0.f, "first");
    expect_near(c[1], vec3f(0.f, 1.f, 12.f), 0.f, "second: z changed");
    expect_near(c[4], vec3f(10.f, 1.f, 2.f), 0.f, "fifth: x changed");
    expect_near(c[7], box.max, 0.f, "last");
}

class EvaluateCamera : public ::testing::Test {
protected:
    EvaluateCamera()
    {
        // The fixture holds a camera under a transform path node, from the shared graph test
        // support, and a box spanning -1..3 in x, -2..2 in y and 0..1 in z.
        const scenix::path_t holder = add_camera(graph);
        transform = scenix::find_path_node(graph, holder);
        camera = scenix::find_child_path_node(graph, holder);
        box.min = vec3f(-1.f, -2.f, 0.f);
        box.max = vec3f(3.f, 2.f, 1.f);
    }
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    scenix::path_node_ptr transform, camera;
    scenix::box_t box;
};

TEST_F(EvaluateCamera, FramesTheBoxInsideTheLensWindow)
{
    any_map out;
    // The fit is written into `out` for a 640×480 picture at time 0.
    ASSERT_TRUE(app::evaluate_camera(box, transform, camera, 0.f, {640, 480}, out));
    const view_t v = view_of(out);
    const scenix::matrix_t to_camera = app::look_at_matrix(v.eye, v.target, v.up);
    const float h = std::tan(15.f * pi / 180.f), aspect = 640.f / 480.f;
    float widest = 0.f;
    for (const vec3f& corner : app::bbox_corners(box)) {
        const vec3f p = scenix::transform_point(to_camera, corner);
        ASSERT_LT(p[2], 0.f) << "in front of the camera";
        // Each corner is projected to the image plane. Dividing by h·aspect and by h maps the lens
        // window to -1..1, and 1.0001 leaves room for rounding.
        const float x = p[0] / -p[2] / (h * aspect), y = p[1] / -p[2] / h;
        EXPECT_LE(std::abs(x), 1.0001f);
        EXPECT_LE(std::abs(y), 1.0001f);
        widest = std::max({widest, std::abs(x), std::abs(y)});
    }
    // At least one corner must reach 0.98 of the window edge, so the box fills the picture and is
    // not merely inside it.
    EXPECT_GT(widest, 0.98f) << "tight in one direction";
    // The fit goes only into `out`; the transform path node in the graph gets no channel key.
    EXPECT_FALSE(transform->get_transform_params()->get().count(sp::_channel_)) << "the path node itself is left alone";
}

TEST_F(EvaluateCamera, RefusesWithoutCameraOrPicture)
{
    any_map out = {{sp::_name_, std::string("kept")}};
    const any_map before = out;
    // A picture of zero height, a transform passed as the camera and a default, empty box are each
    // refused, and `out` keeps its one original key.
    EXPECT_FALSE(app::evaluate_camera(box, transform, camera, 0.f, {640, 0}, out));
    EXPECT_FALSE(app::evaluate_camera(box, transform, transform, 0.f, {640, 480}, out)) << "a transform is no camera";
    EXPECT_FALSE(app::evaluate_camera(scenix::box_t{}, transform, camera, 0.f, {640, 480}, out)) << "an empty box";
    EXPECT_TRUE(same(out, before));
}

} // namespace
