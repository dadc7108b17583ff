// The media around the camera, found in a real scene by the integrator's update: objects
// that enclose the camera are entered, objects in front of it are not.

#include "camera_test_support.h"
#include "ray_services_support.h"

#include "media/dielectric.h"

#include <gtest/gtest.h>

namespace {

using namespace ray_services;

class camera_media_test : public ray_services_scene {
protected:
    // A cube of half side h at `centre` with a pass-through material over `medium`.
    scenix::path_node_ptr box(const char* name, float h, vec3f centre, bool visible = true)
    {
        return place(name, cube(-h, h), matrix_params(placement({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, centre)),
                     {{sp::_visible_, visible}});
    }

    medium_stack_t stack_after_update()
    {
        auto integrator = fakes::make_integrator({}, internal);
        auto camera = camera_test::make_camera({});
        camera_test::update(camera, 32, 24);
        integrator->update([](float, const std::string&) {}, internal, camera.camera, {32, 24}, 0, 0);
        return integrator->stack();
    }

    const void* identity(const scenix::path_node_ptr& node) const
    {
        return static_cast<const void*>(record_of(node)->object.get());
    }

    plexo::iptr<i_medium_t> glass = dielectric_t::create(2, 1.5f);
    plexo::iptr<i_medium_t> water = dielectric_t::create(4, 1.33f);
};

// The camera's central ray meets the boxes in the middle of their faces, on the edge the
// faces' two triangles share: each face is one crossing.
TEST_F(camera_media_test, enclosing_objects_are_entered_and_objects_in_front_are_not)
{
    auto around = box("Around", 1.0f, {0, 0, 0});
    auto tank = box("Tank", 3.0f, {0, 0, 0.5f});
    auto ahead = box("Ahead", 0.5f, {0, 0, -6});
    make_scene();
    update();
    set_material(around, pass_material(float4(1.0f), glass));
    set_material(tank, pass_material(float4(1.0f), water));
    set_material(ahead, pass_material(float4(1.0f), glass));

    const i_medium_t* vacuum = internal->get_medium().get();
    const medium_stack_t expected{{0, {{nullptr, vacuum}}},
                                  {glass->get_precedence(), {{identity(around), glass.get()}}},
                                  {water->get_precedence(), {{identity(tank), water.get()}}}};
    EXPECT_EQ(stack_after_update(), expected);
}

TEST_F(camera_media_test, a_camera_outside_every_object_or_inside_a_hidden_one_is_in_the_vacuum)
{
    auto ahead = box("Ahead", 1.0f, {0, 0, -5});
    auto hidden = box("Hidden", 2.0f, {0, 0, 0}, false);
    make_scene();
    update();
    set_material(ahead, pass_material(float4(1.0f), glass));
    set_material(hidden, pass_material(float4(1.0f), water));
    const medium_stack_t expected{{0, {{nullptr, internal->get_medium().get()}}}};
    EXPECT_EQ(stack_after_update(), expected);
}

} // namespace
