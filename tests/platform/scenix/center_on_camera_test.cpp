// Places centred on the camera: their world matrix starts from the current camera's eye
// at the evaluation time, and the exact-path factories put new nodes where they are told.

#include "scenix/center_on_camera.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/path_index.h"
#include "scenix/scenix.h"

#include <gtest/gtest.h>

namespace {

using namespace scenix;
namespace sp = scenix::params;

// Reads the translation column c[3] of a matrix.
math::vec3f translation_of(const matrix_t& m) { return {m.c[3][0], m.c[3][1], m.c[3][2]}; }

// Compares component by component within 1e-4, naming the check and the component on failure.
void expect_near(const math::vec3f& a, const math::vec3f& b, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " component " << i;
}

// A look-at transform from `eye` toward the origin, with z up.
any_map lookat(const math::vec3f& eye)
{
    return {{sp::_xform_type_, sp::_lookat_},
            {sp::_eye_, eye},
            {sp::_target_, math::vec3f{0.f, 0.f, 0.f}},
            {sp::_up_, math::vec3f{0.f, 0.f, 1.f}}};
}

// /Rig (translated by (0, 100, 0)) / Camera Transform (look-at from (10, 20, 30)),
// /Offset (translated by (7, 0, 0)) / Fog (centred on the camera) / Shell (moved by (0, 0, 1)).
class center_on_camera_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = create_scenix();
        compute = plexo::iptr<i_scenix_compute_t>::query(graph, iid_scenix_compute);
        // Rig and Offset are plain translations at the root, holding the camera and the fog
        // respectively.
        rig = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Rig")}},
                                         {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f{0.f, 100.f, 0.f}}},
                                         0, 0, 0);
        camera = create_transform_path_node(graph, rig->get_path(), {{sp::_name_, std::string("Camera Transform")}},
                                            lookat({10.f, 20.f, 30.f}), 0, 1, 0);
        offset = create_transform_path_node(graph, {}, {{sp::_name_, std::string("Offset")}},
                                            {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f{7.f, 0.f, 0.f}}},
                                            0, 0, 0);
        // Fog gets no transform parameters of its own; only its `_behavior_` value marks it as
        // centred on the camera.
        fog = create_transform_path_node(graph, offset->get_path(),
                                         {{sp::_name_, std::string("Fog")}, {sp::_behavior_, sp::_center_on_camera_}}, {}, 2,
                                         0, 0);
        shell = create_transform_path_node(graph, fog->get_path(), {{sp::_name_, std::string("Shell")}},
                                           {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f{0.f, 0.f, 1.f}}},
                                           1, 0, 0);
        graph->add_path_nodes({rig, camera, offset, fog, shell});
        // The camera node under Rig becomes the current camera that Fog follows.
        graph->set_current_camera_path(camera->get_path());
    }

    plexo::iptr<i_scenix_t> graph;
    plexo::iptr<i_scenix_compute_t> compute;
    path_node_ptr rig, camera, offset, fog, shell;
};

TEST_F(center_on_camera_test, the_place_sits_at_the_cameras_eye_and_carries_its_children)
{
    // The camera's world eye is (0, 100, 0) + (10, 20, 30) = (10, 120, 30). Offset's (7, 0, 0)
    // does not appear.
    expect_near(translation_of(fog->get_world_matrix()), {10.f, 120.f, 30.f}, "fog at the eye, its parent ignored");
    // Shell adds its own (0, 0, 1) on top of the fog's position.
    expect_near(translation_of(shell->get_world_matrix()), {10.f, 120.f, 31.f}, "child below the fog");

    camera->set_transform_params(graph->make_params(lookat({-5.f, 0.f, 2.f})));
    // The new eye (−5, 0, 2) plus Rig's (0, 100, 0).
    expect_near(translation_of(fog->get_world_matrix()), {-5.f, 100.f, 2.f}, "after the camera moved");
    rig->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, math::vec3f{1.f, 1.f, 1.f}}}));
    // Rig's translation is replaced by (1, 1, 1), so the eye becomes (−4, 1, 3).
    expect_near(translation_of(fog->get_world_matrix()), {-4.f, 1.f, 3.f}, "after the camera's parent moved");
}

TEST_F(center_on_camera_test, without_a_usable_camera_the_place_keeps_its_own_placement)
{
    struct case_t {
        const char* what;
        path_t camera;
    };
    // In each case Fog falls back to its parent Offset, giving (7, 0, 0), with Shell 1 above it.
    const case_t cases[] = {
        {"no current camera", {}},
        {"a camera path that names no path node", path_t{"Nowhere"}},
        {"the camera is the fog itself", fog->get_path()},
        {"the camera lies below the fog", shell->get_path()},
    };
    for (const auto& c : cases) {
        // Each case replaces the current camera path before the matrices are read.
        graph->set_current_camera_path(c.camera);
        expect_near(translation_of(fog->get_world_matrix()), {7.f, 0.f, 0.f}, c.what);
        expect_near(translation_of(shell->get_world_matrix()), {7.f, 0.f, 1.f}, c.what);
    }
}

TEST_F(center_on_camera_test, an_animated_camera_is_followed_at_every_evaluation_time)
{
    // Nothing in the scene moves yet, so Fog is static.
    EXPECT_FALSE(fog->is_animated());
    keyframes_t<math::vec3f> slide{{{0.f, {0.f, 0.f, 0.f}}, {1.f, {50.f, 0.f, 0.f}}}};
    // Rig now slides from x 0 to x 50 over 0..1, and its (0, 100, 0) translation is gone.
    rig->set_transform_params(graph->make_params({{sp::_xform_type_, sp::_srt_}, {sp::_translation_, slide}}));
    // Fog and Shell follow the camera, so they become animated. Offset does not depend on the
    // camera and stays static.
    EXPECT_TRUE(fog->is_animated());
    EXPECT_TRUE(shell->is_animated());
    EXPECT_FALSE(offset->is_animated());
    compute->begin(0.f, 1.f);
    compute->set_time(0.5f);
    // At 0.5 Rig is at (25, 0, 0), so the eye is (35, 20, 30), and Shell adds 1 in z.
    expect_near(translation_of(shell->get_world_matrix()), {35.f, 20.f, 31.f}, "half way");
    compute->end();
}

TEST_F(center_on_camera_test, only_the_behaviour_value_centres_a_place)
{
    // A behaviour value other than centring leaves Plain at its own (identity) placement at the
    // root.
    const path_node_ptr plain = create_transform_path_node(
        graph, {}, {{sp::_name_, std::string("Plain")}, {sp::_behavior_, std::string("something else")}}, {}, 2, 0, 0);
    // The same behaviour given as a std::string, not the interned value, still centres the node.
    const path_node_ptr text = create_transform_path_node(
        graph, {}, {{sp::_name_, std::string("Text")}, {sp::_behavior_, sp::_center_on_camera_.string()}}, {}, 2, 0, 0);
    graph->add_path_nodes({plain, text});
    EXPECT_FALSE(is_centered_on_camera(*plain, camera->get_path()));
    expect_near(translation_of(plain->get_world_matrix()), {0.f, 0.f, 0.f}, "another behaviour");
    EXPECT_TRUE(is_centered_on_camera(*text, camera->get_path()));
    expect_near(translation_of(text->get_world_matrix()), {10.f, 120.f, 30.f}, "the value as plain text");
}

TEST(exact_path_factories, new_nodes_take_the_given_path_even_while_it_is_taken)
{
    const auto graph = create_scenix();
    const path_t fog_path{"Fog Transform"};
    const path_t end_path{"Fog Transform", "Fog End"};
    const any_map node{{sp::_name_, std::string("Fog Transform")}, {sp::_behavior_, sp::_center_on_camera_}};
    const any_map sphere{{sp::_name_, std::string("Fog End")}, {sp::_radius_, 5.0f}};
    // The `_at` factories place nodes at exact paths. The sphere goes under the fog's path and
    // gets a principled material.
    const auto old_fog = create_transform_path_node_at(graph, fog_path, node, {}, 2, 0, 0);
    const auto old_end = create_sphere_path_node_at(graph, end_path, sphere, {{sp::_type_, sp::_principled_}});
    graph->add_path_nodes({old_fog, old_end});

    // The unique-name forms step aside; the exact forms do not.
    EXPECT_EQ(create_transform_path_node(graph, {}, node, {}, 2, 0, 0)->get_path(), (path_t{"Fog Transform-1"}));
    const auto new_fog = create_transform_path_node_at(graph, fog_path, node, {}, 2, 0, 0);
    const auto new_end = create_sphere_path_node_at(graph, end_path, sphere, {{sp::_type_, sp::_principled_}});
    EXPECT_EQ(new_fog->get_path(), fog_path);
    EXPECT_EQ(new_end->get_path(), end_path);
    // A centred transform node is a geometry group, not a camera.
    EXPECT_TRUE(new_fog->is_geometry_group());
    EXPECT_FALSE(new_fog->is_camera());
    EXPECT_TRUE(plexo::iptr<plexo::i_unknown_t>::query(new_end->get_node(), iid_geometry_instance));
    EXPECT_EQ(get(new_end->get_params(), sp::_radius_, 0.f, -1.f), 5.0f);
    ASSERT_TRUE(new_end->get_material());
    EXPECT_EQ(boost::any_cast<plexo::ustring>(new_end->get_material()->get().at(sp::_type_)), sp::_principled_);

    // Only the old fog node is removed explicitly before the new nodes are added.
    graph->remove_path_nodes({old_fog});
    graph->add_path_nodes({new_fog, new_end});
    EXPECT_EQ(find_path_node(graph, fog_path), new_fog);
    EXPECT_EQ(find_path_node(graph, end_path), new_end);
    // After the exchange, lookups at both paths return the new nodes and two path nodes remain.
    EXPECT_EQ(graph->get_path_nodes()->size(), 2u);
}

} // namespace
