#pragma once

// Scenes for the quick renderers: a scene graph with a look-at camera, planes, spheres and
// point lights, the render scene over it, and a quick integrator prepared the way the
// renderer prepares one (scene update, camera update, integrator update).

#include "integrators/quick_integrator.h"
#include "params/graph_params.h"
#include "renderer/integrator_factory.h"

#include "scene_fixture.h"

#include "render_api/params.h"
#include "scenix/factory.h"

#include <tbb/task_group.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quick_support {

using namespace VORTA_NS;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec3f;

// A diffuse surface of base colour `colour`.
inline plexo::any_map diffuse(float colour)
{
    return {{sp::_type_, sp::_principled_},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, colour}, {sp::_specular_, 0.0f}, {sp::_roughness_, 1.0f}}}};
}

// A perfect mirror.
inline plexo::any_map mirror()
{
    return {{sp::_type_, sp::_principled_},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, 1.0f}, {sp::_metallic_, 1.0f}, {sp::_roughness_, 0.0f}}}};
}

class quick_scene_test : public scene_fixture::scene_test {
protected:
    // The current camera at `eye`, looking at `target` with +y up.
    void add_camera(const vec3f& eye, const vec3f& target, float fov)
    {
        const plexo::any_map placement{
            {sp::_xform_type_, sp::_lookat_}, {sp::_eye_, eye}, {sp::_target_, target}, {sp::_up_, vec3f(0, 1, 0)}};
        auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("View")}}, placement,
                                                         0, 1, 0);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_camera_path_node(
            graph, holder->get_path(), {{sp::_type_, sp::_perspective_}, {sp::_fov_, fov}}, {})});
        graph->set_current_camera_path(holder->get_path());
    }

    // A point light of intensity `power` at `position`.
    void add_point_light(const vec3f& position, float power)
    {
        const plexo::any_map placement{{sp::_xform_type_, sp::_srt_}, {sp::_translation_, position}};
        auto holder = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Lamp")}}, placement,
                                                         0, 0, 1);
        graph->add_path_nodes({holder});
        graph->add_path_nodes({scenix::create_light_path_node(
            graph, holder->get_path(), {{sp::_type_, sp::_point_}, {sp::_emission_power_, power}})});
    }

    // A group at `translation` (degrees of rotation about x, y, z in `rotation`).
    scenix::path_node_ptr add_placed_group(const char* name, const vec3f& translation,
                                           const vec3f& rotation = vec3f(0, 0, 0))
    {
        return add_group(name, {{sp::_xform_type_, sp::_srt_},
                                {sp::_translation_, translation},
                                {sp::_rotation_, rotation}});
    }

    // A width × height rectangle in the group's z = 0 plane, front side +z.
    void add_plane(const scenix::path_node_ptr& group, float width, float height, const plexo::any_map& material)
    {
        graph->add_path_nodes({scenix::create_plane_path_node(
            graph, group->get_path(), {{sp::_width_, width}, {sp::_height_, height}}, material)});
    }

    void add_sphere(const scenix::path_node_ptr& group, float radius, const plexo::any_map& material)
    {
        graph->add_path_nodes(
            {scenix::create_sphere_path_node(graph, group->get_path(), {{sp::_radius_, radius}}, material)});
    }

    // The render scene, updated; then a quick integrator of `type` at width × height,
    // prepared as the renderer prepares one at an unlock.
    plexo::iptr<i_integrator_t> make_quick(const plexo::ustring& type, int width, int height,
                                           plexo::any_map params = {})
    {
        if (!scene)
            make_scene();
        update();
        params[graph_params::_type_] = type;
        params[vp::_resolution_] = vorta::math::vec<int, 2>{width, height};
        auto integrator = make_integrator(device, params, internal);
        EXPECT_EQ(quick(integrator).mode(), quick_mode_of(type));
        prepare(integrator, width, height);
        return integrator;
    }

    void prepare(const plexo::iptr<i_integrator_t>& integrator, int width, int height)
    {
        const auto progress = [](float, const std::string&) {};
        auto camera = internal->get_camera();
        ASSERT_TRUE(camera) << "the scene has no camera";
        camera->update(progress, internal, {width, height}, 0, 0);
        integrator->update(progress, internal, camera, {width, height}, 0, 0);
    }

    static quick_integrator_t& quick(const plexo::iptr<i_integrator_t>& integrator)
    {
        return dynamic_cast<quick_integrator_t&>(*integrator);
    }

    // Runs passes until `count` have been rendered since the last restart.
    void run_passes(const plexo::iptr<i_integrator_t>& integrator, int count)
    {
        tbb::task_group_context context;
        while (integrator->get_pass() < std::uint64_t(count))
            ASSERT_TRUE(integrator->run_pass(context, nullptr));
    }

    static std::array<float, 4> pixel(const plexo::iptr<i_integrator_t>& integrator, int x, int y)
    {
        auto& buffer = *integrator->get_render_buffer();
        std::lock_guard lock(buffer.mutex);
        const auto& p = buffer.pixels.at(std::size_t(y) * std::size_t(buffer.width) + std::size_t(x));
        return {p[0], p[1], p[2], p[3]};
    }

    static std::array<int, 2> buffer_size(const plexo::iptr<i_integrator_t>& integrator)
    {
        auto& buffer = *integrator->get_render_buffer();
        std::lock_guard lock(buffer.mutex);
        return {buffer.width, buffer.height};
    }
};

} // namespace quick_support
