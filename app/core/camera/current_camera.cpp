/*
 * Finds the current camera's transform and camera path nodes from the current sensor path, then
 * frames a box with evaluate_camera at the document time and renderer resolution. For the refit
 * after a command, the framed parameters are set directly on the transform path node.
 */
#include "app/core/camera/current_camera.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/camera_view.h"
#include "app/core/geometry/scene_bounds.h"

#include "scenix/lookup.h"

namespace app {

bool get_current_camera(const app_manager_t& app, const scenix::box_t& box, scenix::path_node_ptr& node, plexo::any_map& params)
{
    const scenix::path_t path = app.get_current_sensor_path();
    // The renderer is required because its resolution sets the framing aspect.
    if (path.empty() || !app.scene_graph || !app.renderer)
        return false;
    const scenix::path_node_ptr transform = scenix::find_path_node(app.scene_graph, path);
    const scenix::path_node_ptr camera = scenix::find_child_path_node(app.scene_graph, path);
    if (!transform || !camera)
        return false;
    const auto size = app.renderer->get_resolution();
    plexo::any_map framed;
    if (!evaluate_camera(box, transform, camera, app.get_current_time(), {size[0], size[1]}, framed))
        return false;
    node = transform;
    params = std::move(framed);
    return true;
}

bool fit_current_camera(const app_manager_t& app)
{
    if (!app.scene_graph)
        return false;
    scenix::box_t box;
    compute_bounds_of_children(*app.scene_graph->get_path_nodes(), false, 2, box);
    // An empty box means there is nothing to frame, so the refit stops before any camera lookup.
    if (box.empty())
        return false;
    scenix::path_node_ptr node;
    plexo::any_map params;
    if (!get_current_camera(app, box, node, params))
        return false;
    // The parameters are written straight to the path node, not through a command.
    node->set_transform_params(app.scene_graph->make_params(std::move(params)));
    return true;
}

} // namespace app
