// A program that uses the render core the way a careless host does: it gets a device
// through the loader, builds a scene and a renderer, renders a pass and returns from main
// without release_device. It must exit normally with everything it printed delivered.
//
//   exit_child <folder of the builds> <capability level>

#include "render_api/loader.h"
#include "render_api/params.h"

#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

namespace sp = scenix::params;

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::uint32_t level = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
    vorta::detail::set_loader_probes({[level] { return level; }, [] { return std::string(); }});
    auto device = vorta::create_device(argv[1]);
    if (!device)
        return 3;

    auto graph = scenix::create_scenix();
    auto view = scenix::create_transform_path_node(
        graph, {}, {{sp::_name_, std::string("View")}},
        {{sp::_xform_type_, sp::_matrix_}, {sp::_matrix_, scenix::lookat_matrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0})}},
        0, 1, 0);
    graph->add_path_nodes({view});
    graph->add_path_nodes({scenix::create_camera_path_node(graph, view->get_path(),
                                                           {{sp::_type_, sp::_perspective_}, {sp::_fov_, 40.0f}}, {})});
    graph->set_current_camera_path(view->get_path());
    auto ball = scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Ball")}}, {}, 1, 0, 0);
    graph->add_path_nodes({ball});
    graph->add_path_nodes({scenix::create_sphere_path_node(graph, ball->get_path(), {{sp::_radius_, 1.0f}},
                                                           {{sp::_type_, sp::_principled_}})});

    auto scene = device->create_scene(graph);
    auto renderer = device->create_renderer(
        {{sp::_type_, vorta::params::_gi_renderer_}, {vorta::params::_resolution_, vorta::math::vec<int, 2>(32, 24)}},
        scene);
    if (!renderer)
        return 4;
    std::mutex mutex;
    std::condition_variable done;
    bool rendered = false;
    renderer->add_pass_observer([&](const auto&, const auto&) {
        std::lock_guard lock(mutex);
        rendered = true;
        done.notify_all();
        return false;
    });
    renderer->unlock([](float, const std::string&) {}, true);
    {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(120), [&] { return rendered; }))
            return 5;
    }
    // Left in the stream's buffer on purpose: only a normal exit delivers it.
    std::cout << "rendered a pass, leaving without release_device\n";
    return 0;
}
