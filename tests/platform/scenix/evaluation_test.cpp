/*
 * Checks how world matrices follow evaluation time through the compute interface: begin opens an
 * evaluation at shutter open, set_time moves within it and end closes it. The cases cover keyframe
 * interpolation and clamping, animation inherited from ancestors, single-key tracks and blending
 * between keyed matrices. A last test checks the free transform functions directly.
 */
#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

namespace {

using namespace scenix;
namespace sp = scenix::params;

// Compares component by component with an absolute tolerance of 1e-5 and labels any failure with
// what and the component index.
void expect_near(const math::vec3f& a, const math::vec3f& b, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " component " << i;
}

// Column 3 of the matrix holds the translation.
math::vec3f translation_of(const matrix_t& m) { return {m.c[3][0], m.c[3][1], m.c[3][2]}; }

// /Mover (keyframed translation 0 → 10 along x over [0, 1])
// /Mover/Eye (look-at from (0, 0, 5) at its parent's origin), /Still (a fixed matrix)
class evaluation_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = create_scenix();
        compute = plexo::iptr<i_scenix_compute_t>::query(graph, iid_scenix_compute);
        // Two keys: x is 0 at time 0 and 10 at time 1.
        keyframes_t<math::vec3f> slide{{{0.f, {0.f, 0.f, 0.f}}, {1.f, {10.f, 0.f, 0.f}}}};
        mover = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Mover")}},
                                           {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, slide}}, 1, 0, 0);
        eye = create_transform_path_node(graph, mover->get_path(), {{sp::_name_, std::string("Eye")}},
                                         {{sp::_xform_type_, sp::_lookat_},
                                          {sp::_eye_, math::vec3f{0.f, 0.f, 5.f}},
                                          {sp::_target_, math::vec3f{0.f, 0.f, 0.f}},
                                          {sp::_up_, math::vec3f{0.f, 1.f, 0.f}}},
                                         0, 1, 0);
        still = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Still")}},
                                           {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, translation_matrix({1.f, 2.f, 3.f})}}, 1, 0, 0);
        graph->add_path_nodes({mover, eye, still});
    }

    plexo::iptr<i_scenix_t> graph;
    plexo::iptr<i_scenix_compute_t> compute;
    path_node_ptr mover, eye, still;
};

TEST_F(evaluation_test, world_matrices_follow_the_evaluation_time)
{
    struct case_t {
        float time;
        float x; // the mover's translation then
    };
    // Times outside the keys clamp to the end values (-1 gives 0, 3 gives 10), and times between
    // them interpolate linearly (0.25 gives 2.5).
    const case_t cases[] = {{-1.f, 0.f}, {0.f, 0.f}, {0.25f, 2.5f}, {0.5f, 5.f}, {1.f, 10.f}, {3.f, 10.f}};
    compute->begin(0.f, 1.f);
    for (const auto& c : cases) {
        compute->set_time(c.time);
        expect_near(translation_of(mover->get_world_matrix()), {c.x, 0.f, 0.f}, "mover");
        // The child's look-at places it 5 above its parent, wherever the parent is then.
        expect_near(translation_of(eye->get_world_matrix()), {c.x, 0.f, 5.f}, "eye");
        expect_near(translation_of(still->get_world_matrix()), {1.f, 2.f, 3.f}, "still");
    }
    compute->end();
    // After end, the last time that was set (3) stays in force.
    EXPECT_FLOAT_EQ(compute->get_time(), 3.f) << "the last time holds after the evaluation";
    compute->begin(0.5f, 0.75f);
    EXPECT_FLOAT_EQ(compute->get_time(), 0.5f) << "an evaluation starts at shutter open";
    // begin sets the time to 0.5, which puts mover at x = 5 and eye at (5, 0, 5).
    expect_near(translation_of(eye->get_world_matrix()), {5.f, 0.f, 5.f}, "eye at open");
    compute->end();
}

TEST_F(evaluation_test, animation_is_inherited_from_ancestors)
{
    EXPECT_TRUE(mover->is_animated());
    // eye has no keys of its own but counts as animated through mover.
    EXPECT_TRUE(eye->is_animated());
    EXPECT_FALSE(still->is_animated());
    // A single key is no animation.
    still->set_transform_params(graph->make_params(
        {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, keyframes_t<matrix_t>{{{0.f, translation_matrix({1.f, 0.f, 0.f})}}}}}));
    EXPECT_FALSE(still->is_animated());
    expect_near(translation_of(still->get_world_matrix()), {1.f, 0.f, 0.f}, "single key");
}

TEST_F(evaluation_test, keyframed_matrices_blend_between_keys)
{
    keyframes_t<matrix_t> keys{{{0.f, translation_matrix({0.f, 0.f, 0.f})}, {2.f, translation_matrix({0.f, 4.f, 0.f})}}};
    still->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, keys}}));
    compute->begin(0.f, 2.f);
    compute->set_time(1.5f);
    // 1.5 lies three quarters of the way from key time 0 to key time 2, so y is 0.75 × 4 = 3.
    expect_near(translation_of(still->get_world_matrix()), {0.f, 3.f, 0.f}, "t = 1.5");
    compute->end();
}

TEST(transform_math, look_at_and_srt_place_axes_as_expected)
{
    // The eye at (1, 2, 3) looks toward (1, 2, -7), straight down -z, so the view axis and up axis
    // map onto themselves.
    const matrix_t look = lookat_matrix({1.f, 2.f, 3.f}, {1.f, 2.f, -7.f}, {0.f, 1.f, 0.f});
    expect_near(transform_vector(look, {0.f, 0.f, -1.f}), {0.f, 0.f, -1.f}, "view axis points at the target");
    expect_near(transform_vector(look, {0.f, 1.f, 0.f}), {0.f, 1.f, 0.f}, "up stays up");
    expect_near(transform_point(look, {0.f, 0.f, 0.f}), {1.f, 2.f, 3.f}, "origin at the eye");

    // Sideways view: the camera's −z runs along +x.
    const matrix_t side = lookat_matrix({0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
    expect_near(transform_vector(side, {0.f, 0.f, -1.f}), {1.f, 0.f, 0.f}, "view along +x");
    expect_near(transform_vector(side, {0.f, 1.f, 0.f}), {0.f, 0.f, 1.f}, "z up");

    // Scale, then a quarter turn about z, then the shift.
    const matrix_t srt = srt_matrix({2.f, 1.f, 1.f}, {0.f, 0.f, 90.f}, {5.f, 0.f, 0.f});
    // (1, 0, 0) scales to (2, 0, 0), turns 90° about z to (0, 2, 0) and shifts to (5, 2, 0).
    expect_near(transform_point(srt, {1.f, 0.f, 0.f}), {5.f, 2.f, 0.f}, "x scaled, turned onto y, shifted");
    // Normals follow the inverse transpose: a plane x = y stretched along x.
    const matrix_t stretch = srt_matrix({2.f, 1.f, 1.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    // The inverse transpose of a scale of (2, 1, 1) is (0.5, 1, 1), so (1, -1, 0) becomes (0.5,
    // -1, 0), which the expected value leaves unnormalised.
    expect_near(transform_normal(stretch, {1.f, -1.f, 0.f}), {0.5f, -1.f, 0.f}, "normal");
}

} // namespace
