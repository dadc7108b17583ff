// A place centred on the camera follows it in the render scene: moving the camera, or
// making another one current, gives its record a new transform at the next update.

#include "scene_fixture.h"

using namespace scene_fixture;

namespace {

using follower_test = scene_test;

plexo::any_map lookat(const vec3f& eye)
{
    return {{sp::_xform_type_, sp::_lookat_},
            {sp::_eye_, eye},
            {sp::_target_, vec3f{0.f, 0.f, 0.f}},
            {sp::_up_, vec3f{0.f, 0.f, 1.f}}};
}

float centre_x(const scene_t& scene) { return (scene.get_bounds().min[0] + scene.get_bounds().max[0]) * 0.5f; }

TEST_F(follower_test, the_centred_group_moves_with_the_current_camera)
{
    const auto first = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("First")}},
                                                          lookat({100.f, 0.f, 0.f}), 0, 1, 0);
    const auto second = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Second")}},
                                                           lookat({-40.f, 0.f, 0.f}), 0, 1, 0);
    graph->add_path_nodes({first, second});
    graph->set_current_camera_path(first->get_path());
    const auto fog = scenix::create_transform_path_node(
        graph, {}, {{sp::_name_, std::string("Fog")}, {sp::_behavior_, sp::_center_on_camera_}}, {}, 2, 0, 0);
    graph->add_path_nodes({fog});
    add_child(fog, "Box", make_mesh(cube(-1, 1)));
    const auto still = add_group("Still");
    add_child(still, "Box", make_mesh(cube(-1, 1)));
    make_scene();
    update();
    ASSERT_TRUE(record_of(fog)->object);
    // The two unit boxes, one at the eye (100, 0, 0) and one at the origin.
    EXPECT_NEAR(centre_x(*scene), 50.f, 1e-3f);

    struct case_t {
        const char* what;
        std::function<void()> edit;
        float centre; // the boxes' centre along x afterwards
    };
    const case_t cases[] = {
        {"the camera moves", [&] { first->set_transform_params(graph->make_params(lookat({20.f, 0.f, 0.f}))); }, 10.f},
        {"another camera becomes current", [&] { graph->set_current_camera_path(second->get_path()); }, -20.f},
        {"a camera that is not current moves", [&] { first->set_transform_params(graph->make_params(lookat({60.f, 0.f, 0.f}))); },
         -20.f},
    };
    for (const auto& c : cases) {
        c.edit();
        update();
        EXPECT_NEAR(centre_x(*scene), c.centre, 1e-3f) << c.what;
        EXPECT_EQ(scene->dirty(), 0u) << c.what;
    }
}

} // namespace
