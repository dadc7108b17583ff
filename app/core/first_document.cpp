// The new document until the document operations of the application core replace this
// file: an empty scene graph seen by the default camera, its render scene and a paused
// path-tracing renderer.

#include "app/core/app_manager.h"
#include "app/core/flog_stream.h"

#include "render_api/params.h"

#include "scenix/factory.h"
#include "scenix/params.h"
#include "scenix/vec.h"

#include <stdexcept>

namespace app {

void app_manager_t::new_scene()
{
    namespace sp = scenix::params;
    using scenix::math::vec2f;
    using scenix::math::vec3f;

    flog << "new_scene()" << std::endl;
    if (!device)
        throw std::runtime_error("No render device");

    auto graph = scenix::create_scenix();
    graph->init();
    const auto holder = scenix::create_transform_path_node(
        graph, graph->get_root_path(), {{sp::_name_, std::string("Perspective Transform")}},
        {{sp::_xform_type_, sp::_lookat_},
         {sp::_eye_, vec3f(500.f, 500.f, 500.f)},
         {sp::_target_, vec3f(0.f, 0.f, 0.f)},
         {sp::_up_, vec3f(0.f, 0.f, 1.f)}},
        0, 1, 0);
    const auto camera = scenix::create_camera_path_node(
        graph, holder->get_path(),
        {{sp::_name_, std::string("Perspective")}, {sp::_type_, sp::_perspective_}, {sp::_fov_, 30.0f}}, {});
    graph->add_path_nodes({holder, camera});
    graph->set_current_camera_path(holder->get_path());

    auto scene = device->create_scene(graph);
    auto next = device->create_renderer({{sp::_type_, boost::any(vorta::params::_gi_renderer_)},
                                         {vorta::params::_resolution_, scenix::math::vec2i(1920, 1080)}},
                                        scene);
    if (!next)
        throw std::runtime_error("No renderer");
    next->unlock({}, false);

    // The old renderer goes first: it may still read the old graph.
    renderer = std::move(next);
    render_scene = std::move(scene);
    scene_graph = std::move(graph);
    selection.clear();
    selected_assets.clear();
    selected_geometry_instances.clear();
}

} // namespace app
