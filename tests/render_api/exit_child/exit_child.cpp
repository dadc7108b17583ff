// A host of the render core that links no threading library of its own: it gets a device
// through the loader, builds a scene and a renderer and renders a pass. Then it either
// returns from main without release_device (the way a careless host leaves), or, given
// "release", drops everything, releases the device so that the loader unloads the build,
// and returns. Either way it must exit normally with everything it printed delivered.
//
//   exit_child <folder of the builds> <capability level> [release]

#include "render_api/loader.h"
#include "render_api/params.h"

#include "scenix/factory.h"
#include "scenix/matrix.h"
#include "scenix/params.h"
#include "scenix/scenix.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

namespace sp = scenix::params;

namespace {

bool is_loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::uint32_t level = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
    const bool release = argc > 3 && std::string(argv[3]) == "release";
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
    if (release) {
        // Straight after the pass, while the core's worker threads are still about.
        renderer.reset();
        scene.reset();
        vorta::release_device(device);
        const std::string build = std::string(argv[1]) + "/" + vorta::build_file_name(level);
        if (is_loaded(build)) {
            std::cout << build << " is still loaded after the last release\n";
            return 6;
        }
        std::cout << "rendered a pass, released the device, the build is unloaded\n";
        return 0;
    }
    // Left in the stream's buffer on purpose: only a normal exit delivers it.
    std::cout << "rendered a pass, leaving without release_device\n";
    return 0;
}
