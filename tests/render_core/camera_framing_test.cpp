// Zoom Extents as the renderer sees it: after the camera node frames a box, the render
// core's perspective camera (its own view and projection) shows every corner inside the
// picture, the box touching the picture's edges in one direction, and the camera still
// looks the way it looked.

#include "camera_test_support.h"

#include "scenix/camera_framing.h"
#include "scenix/ids.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace camera_test;
namespace p = scenix::params;
using scenix::math::vec3f;

// Builds the eight corners of the box: bit 2 of i picks max or min for x, bit 1 for y and bit 0
// for z, so i = 5 (binary 101) gives (max.x, min.y, max.z).
std::vector<vec3f> corners(const scenix::box_t& b)
{
    std::vector<vec3f> out;
    for (int i = 0; i < 8; ++i)
        out.push_back({(i & 4 ? b.max : b.min)[0], (i & 2 ? b.max : b.min)[1], (i & 1 ? b.max : b.min)[2]});
    return out;
}

// Copies the four columns of m, in order, into the four columns of the render core's affine
// placement.
math::affine to_affine(const scenix::matrix_t& m)
{
    const auto column = [&](int i) { return simd::float4(m.c[i][0], m.c[i][1], m.c[i][2], m.c[i][3]); };
    return {column(0), column(1), column(2), column(3)};
}

// Divides by the length, so a zero vector yields non-finite components because 1/0 is infinity.
vec3f unit(const vec3f& v) { return v * (1.f / std::sqrt(dot(v, v))); }

// Creates the camera node from the lens parameters and asks it for its camera interface, which
// carries frame().
plexo::iptr<scenix::i_camera_t> camera_node(const plexo::any_map& lens)
{
    return plexo::iptr<scenix::i_camera_t>::query(scenix::create_camera_node(plexo::make_uany_map(lens)), scenix::iid_camera);
}

// Film position (u from the left, v from the top) of a world point seen by `cam`, and
// whether it lies in front of the camera.
struct film_point {
    // u runs from 0 at the left edge to 1 at the right, and v from 0 at the top to 1 at the
    // bottom, for points inside the picture.
    double u, v;
    // True when the point has negative eye-space z, since the camera looks down its -z axis.
    bool in_front;
};

// Takes the render core's own matrices at time 0, with near 0.01 and far 1000, and maps the point
// world → eye → clip → film.
film_point project(const camera_handle& cam, const vec3f& p)
{
    double view[16], projection[16];
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(cam.camera->get_view_matrix(0, view));
    EXPECT_TRUE(cam.camera->get_projection_matrix(0, 0.01, 1000, projection));
    const double world[4] = {p[0], p[1], p[2], 1};
    double eye[4] = {}, clip[4] = {};
    // The matrices are column-major: entry (row r, column c) sits at index 4·c + r.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            eye[r] += view[4 * c + r] * world[c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            clip[r] += projection[4 * c + r] * eye[c];
    // Divides by clip w, then maps x from [-1, 1] to u in [0, 1] and flips y so that v grows
    // downwards. For example, x/w = -1 gives u = 0, and y/w = 1 gives v = 0, the top edge.
    return {(clip[0] / clip[3] + 1) / 2, (1 - clip[1] / clip[3]) / 2, eye[2] < 0};
}

TEST(camera_framing, framed_boxes_fill_the_picture_in_one_direction_and_keep_the_view_direction)
{
    const scenix::box_t boxes[] = {
        {{-1, -1, -1}, {1, 1, 1}},
        {{2, -0.1f, -3}, {12, 0.1f, -2}},        // long and flat, off to one side
        {{-0.5f, 4, 30}, {0.5f, 6, 31}},         // behind the first eye
        {{-3, -3, 0}, {3, 3, 0}},                // flat, no depth
    };
    // A landscape and a portrait picture, so the direction in which the box fills the picture
    // changes between the two sizes.
    const std::array<int, 2> sizes[] = {{640, 480}, {480, 640}};
    // A centred film and a shifted one, to check framing with an off-centre film window.
    const scenix::math::vec2f centres[] = {{0, 0}, {0.3f, -0.2f}};
    const vec3f first_eye(3, 2, 10), first_target(0, 0, 0), first_up(0, 1, 0);

    for (const auto& box : boxes)
        for (const auto& size : sizes)
            for (const auto& centre : centres) {
                SCOPED_TRACE(testing::Message() << "box from " << box.min[0] << " " << box.min[1] << " " << box.min[2] << ", "
                                                << size[0] << "x" << size[1] << ", centre " << centre[0] << " " << centre[1]);
                // The node gets only the lens, while frame() also gets the picture's aspect. For
                // 640x480 the aspect is 640/480 ≈ 1.333.
                const plexo::any_map lens{{p::_fov_, 40.f}, {p::_center_, centre}};
                plexo::any_map framing = lens;
                framing[p::_aspect_] = float(size[0]) / float(size[1]);
                vec3f eye = first_eye, target = first_target, up = first_up;
                // frame() rewrites eye, target and up in place, so fresh copies of the first view
                // are taken for each combination.
                ASSERT_TRUE(camera_node(lens)->frame(0.f, corners(box), framing, eye, target, up));
                EXPECT_EQ(up, first_up);
                // A dot product of the unit view directions above 1 − 1e-6 means the view
                // direction is unchanged up to rounding.
                EXPECT_GT(dot(unit(target - eye), unit(first_target - first_eye)), 1.f - 1e-6f);

                // A fresh render-core camera placed by the framed look-at, so the check goes
                // through the renderer's own view and projection.
                const auto cam = make_camera(lens, {to_affine(scenix::lookat_matrix(eye, target, up))});
                // Sets the resolution, which gives the projection its aspect.
                update(cam, size[0], size[1]);
                // Starts at 1, which is more than any in-picture distance to an edge (at most
                // 0.5), so the first corner always lowers it.
                double nearest_edge = 1;
                for (const auto& corner : corners(box)) {
                    const film_point f = project(cam, corner);
                    EXPECT_TRUE(f.in_front);
                    // Every corner must lie inside the picture within 1e-4 of the film size.
                    EXPECT_GE(f.u, -1e-4);
                    EXPECT_LE(f.u, 1 + 1e-4);
                    EXPECT_GE(f.v, -1e-4);
                    EXPECT_LE(f.v, 1 + 1e-4);
                    // Keeps the smallest distance from any corner to any of the four edges.
                    nearest_edge = std::min({nearest_edge, std::abs(f.u), std::abs(1 - f.u), std::abs(f.v), std::abs(1 - f.v)});
                }
                // At least one corner lies within 2% of an edge, so the box touches the picture
                // rather than sitting loosely inside it.
                EXPECT_LE(nearest_edge, 0.02);
            }
}

TEST(camera_framing, boxes_that_cannot_be_framed_leave_the_view)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<vec3f> points;
    } cases[] = {
        {"empty box", corners(scenix::box_t{})},
        {"point", corners({{1, 2, 3}, {1, 2, 3}})},
        {"not finite", corners({{0, 0, 0}, {1, inf, 1}})},
        {"not a number", corners({{0, 0, 0}, {1, std::nanf(""), 1}})},
        {"no points", {}},
    };
    // The aspect comes with the lens, and the same map is passed both to the node and as the
    // framing parameters.
    const plexo::any_map lens{{p::_fov_, 40.f}, {p::_aspect_, 1.5f}};
    for (const auto& c : cases) {
        vec3f eye(3, 2, 10), target(0, 0, 0), up(0, 1, 0);
        // A refused framing returns false and must leave eye and target as they were.
        EXPECT_FALSE(camera_node(lens)->frame(0.f, c.points, lens, eye, target, up)) << c.name;
        EXPECT_EQ(eye, vec3f(3, 2, 10)) << c.name;
        EXPECT_EQ(target, vec3f(0, 0, 0)) << c.name;
    }
    // The eye lies straight above the target, so up is parallel to the view direction and no
    // sideways axis can be formed; the free function frame_view must refuse this case.
    vec3f eye(0, 5, 0), target(0, 0, 0), up(0, 1, 0); // up along the view
    EXPECT_FALSE(scenix::frame_view(0.f, corners({{-1, -1, -1}, {1, 1, 1}}), lens, eye, target, up));
}

} // namespace
