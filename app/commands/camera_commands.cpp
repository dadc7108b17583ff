/*
 * Builds the command that turns the current sensor's camera into a two-point perspective. It reads
 * the transform node and its camera child, lets make_two_point_perspective rewrite copies of their
 * parameter maps, and wraps two node-parameter commands in one multi-command. Each of the two
 * commands carries its node's old map and the new one.
 */
#include "app/commands/camera_commands.h"

#include "app/commands/multi_command.h"

#include "app/core/app_manager.h"
#include "app/core/camera_view.h"

#include "scenix/commands.h"
#include "scenix/lookup.h"

namespace app {

plexo::iptr<command::i_command_t> make_two_point_perspective_command(app_manager_t& app)
{
    const scenix::path_t path = app.get_current_sensor_path();
    // An empty pointer is returned when there is no current sensor, no scene graph, either node is
    // missing, or the parameters cannot be made two-point.
    if (path.empty() || !app.scene_graph)
        return {};
    const auto& graph = app.scene_graph;
    const scenix::path_node_ptr transform = scenix::find_path_node(graph, path);
    const scenix::path_node_ptr camera = scenix::find_child_path_node(graph, path);
    if (!transform || !camera)
        return {};
    const scenix::map_ptr old_transform = transform->get_transform_params();
    const scenix::map_ptr old_camera = camera->get_local_params();
    // A transform without a parameter map starts from an empty map, so the rewrite still gets a
    // map to fill.
    plexo::any_map transform_params = old_transform ? old_transform->get() : plexo::any_map();
    // The lens is read as it is in force; what is written becomes the camera's local map.
    plexo::any_map camera_params = camera->get_params()->get();
    if (!make_two_point_perspective(transform_params, camera_params))
        return {};
    // Both changes go into one multi-command, the transform's first and the camera's second.
    return create_multi_command(
        &app,
        {scenix::create_node_params_command(graph, scenix::node_params_command_transform, transform, old_transform,
                                            graph->make_params(std::move(transform_params))),
         scenix::create_node_params_command(graph, scenix::node_params_command_node, camera, old_camera,
                                            graph->make_params(std::move(camera_params)))},
        0x1231);
}

} // namespace app
