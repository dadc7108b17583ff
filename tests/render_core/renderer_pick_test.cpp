// Picking through the renderer over a real render scene laid out as a new document: the
// environment light at instance 0 and, added after the first update, a floor slab. A ray
// that leaves the scene is no pick, however the scene's bounding sphere has grown.

#include "renderer_fakes.h"
#include "scene_fixture.h"

#include "render_api/i_renderer.h"

#include "scenix/path_node.h"

#include <cmath>
#include <limits>

using namespace scene_fixture;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

class renderer_pick_test : public scene_test {
protected:
    // The environment of a new document, then a renderer over it (its unlock makes the
    // first update, of a scene without geometry).
    void SetUp() override
    {
        scene_test::SetUp();
        fakes::register_test_integrators();
        const auto holder = scenix::create_transform_path_node(
            graph, {}, {{sp::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);
        environment = scenix::create_light_path_node(
            graph, holder->get_path(), {{sp::_name_, std::string("Environment")}, {sp::_type_, sp::_hdri_}});
        graph->add_path_nodes({holder, environment});
        make_scene();
        renderer = public_device->create_renderer({{sp::_type_, fakes::test_type}}, public_scene);
        ASSERT_TRUE(renderer);
        renderer->unlock({}, false);
    }

    // A 40 × 40 slab whose top is the plane z = 0, in a group of its own.
    void add_floor()
    {
        renderer->lock();
        floor = add_child(add_group("Ground"), "Floor", make_mesh(slab()));
        renderer->unlock({}, false);
    }

    static mesh_data slab()
    {
        mesh_data m = cube(0, 1);
        for (auto& p : m.positions)
            p = {p[0] * 40.f - 20.f, p[1] * 40.f - 20.f, p[2] * 0.1f - 0.1f};
        return m;
    }

    // The renderer's pick of the ray from `origin` along `direction`, the hit prepared as
    // the main window prepares it.
    vorta::hit_t pick(vec3f origin, vec3f direction)
    {
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        vorta::ray ray;
        ray.origin = origin;
        ray.direction = {direction[0] / length, direction[1] / length, direction[2] / length};
        ray.tnear = 0;
        ray.tfar = inf;
        ray.time = 0;
        ray.mask = 2;
        vorta::hit_t hit;
        hit.position = {0.f, 0.f, 0.f};
        hit.normal = {0.f, 0.f, 1.f};
        renderer->intersect(ray, hit);
        return hit;
    }

    // The rays that leave the scene in front of, through and from inside its bounding
    // sphere, and past it.
    void expect_misses();

    scenix::path_node_ptr environment, floor;
    plexo::iptr<vorta::i_renderer_t> renderer;
};

void renderer_pick_test::expect_misses()
{
    struct case_t {
        const char* what;
        vec3f origin, direction;
    };
    const case_t cases[] = {
        {"straight up from above the origin", {0.f, 0.f, 10.f}, {0.f, 0.f, 1.f}},
        {"from inside the sphere, over the floor", {0.f, 0.f, 0.5f}, {1.f, 0.f, 0.f}},
        {"from far away, across the sphere", {-100.f, 0.f, 0.5f}, {1.f, 0.f, 0.f}},
        {"from far away, past the sphere", {-100.f, 0.f, 90.f}, {1.f, 0.f, 0.f}},
    };
    for (const auto& k : cases) {
        const vorta::hit_t hit = pick(k.origin, k.direction);
        EXPECT_EQ(hit.t, inf) << k.what;
        EXPECT_FALSE(hit.is_hit()) << k.what;
        EXPECT_EQ(hit.node, nullptr) << k.what;
        EXPECT_EQ(hit.position, (vec3f(0.f, 0.f, 0.f))) << k.what;
        EXPECT_EQ(hit.normal, (vec3f(0.f, 0.f, 1.f))) << k.what << ": the caller's normal is kept";
        EXPECT_TRUE(hit.on_first_instance) << k.what << ": flagged as leaving the scene";
    }
}

TEST_F(renderer_pick_test, the_empty_new_document_is_never_picked)
{
    ASSERT_NEAR(scene->sphere_radius(), std::sqrt(3.0f), 1e-5f);
    expect_misses();
    // Towards the origin, through the sphere of the empty scene.
    const vorta::hit_t hit = pick({0.f, 1.f, 10.f}, {0.f, -1.f, -10.f});
    EXPECT_EQ(hit.t, inf);
    EXPECT_EQ(hit.node, nullptr) << "the environment is no pick";
}

TEST_F(renderer_pick_test, the_floor_added_later_is_picked_everywhere_and_the_sky_never)
{
    add_floor();
    EXPECT_GT(scene->sphere_radius(), 20.f) << "the sphere follows the scene's new bounds";

    // Straight at the origin and far from it, where the empty scene's sphere never reached.
    for (const vec3f target : {vec3f(0.f, 0.f, 0.f), vec3f(0.f, 3.f, 0.f), vec3f(15.f, -12.f, 0.f)}) {
        const vec3f eye(target[0], target[1] + 1.f, 10.f);
        const vorta::hit_t hit = pick(eye, {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
        EXPECT_EQ(hit.node, floor) << target[0] << ", " << target[1];
        EXPECT_NEAR(hit.position[2], 0.f, 1e-4f);
        EXPECT_NEAR(hit.t, std::sqrt(101.f), 1e-3f);
        EXPECT_NEAR(hit.normal[2], 1.f, 1e-4f);
        EXPECT_FALSE(hit.on_first_instance);
    }
    expect_misses();
}

} // namespace
