/*
 * Builds undoable commands for the current camera: levelling it into a two-point perspective,
 * duplicating it and making the copy current, and clearing its lock. Each one reads the current
 * sensor from the app manager and works on the transform path node at that path and the camera
 * path node below it. Each wraps scenix parameter or node commands in one composite with a flags
 * word. When there is no current sensor, no scene graph or no node to act on, it returns a null
 * pointer, so the caller gets no command.
 */
#include "app/core/commands/camera_commands.h"

#include "app/core/commands/multi_command.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/camera/camera_view.h"
#include "app/core/camera/duplicate_camera.h"
#include "app/core/commands/params_command.h"

#include "scenix/commands.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

namespace app {

plexo::iptr<command::i_command_t> make_two_point_perspective_command(app_manager_t& app)
{
    const scenix::path_t path = app.get_current_sensor_path();
    if (path.empty() || !app.scene_graph)
        return {};
    const auto& graph = app.scene_graph;
    const scenix::path_node_ptr transform = scenix::find_path_node(graph, path);
    // The camera is the child path node below the transform's path; both must exist or no command
    // is made.
    const scenix::path_node_ptr camera = scenix::find_child_path_node(graph, path);
    if (!transform || !camera)
        return {};
    // The old maps are kept as they are so that undo restores exactly them; a missing transform
    // map starts the edit from an empty map.
    const scenix::map_ptr old_transform = transform->get_transform_params();
    const scenix::map_ptr old_camera = camera->get_local_params();
    plexo::any_map transform_params = old_transform ? old_transform->get() : plexo::any_map();
    // The lens is read as it is in force; what is written becomes the camera's local map.
    plexo::any_map camera_params = camera->get_params()->get();
    // Only the local copies were changed, so a refusal (a view looking straight up or down) leaves
    // the scene untouched and yields no command.
    if (!make_two_point_perspective(transform_params, camera_params))
        return {};
    // 0x1231 is restart render, mask dirty, resume, editor and selection manager, so the hooks
    // lock the renderer around both parameter changes.
    return create_multi_command(
        &app,
        {scenix::create_node_params_command(graph, scenix::node_params_command_transform, transform, old_transform,
                                            graph->make_params(std::move(transform_params))),
         scenix::create_node_params_command(graph, scenix::node_params_command_node, camera, old_camera,
                                            graph->make_params(std::move(camera_params)))},
        0x1231);
}

plexo::iptr<command::i_command_t> make_duplicate_camera_command(app_manager_t& app)
{
    const scenix::path_t path = app.get_current_sensor_path();
    if (path.empty() || !app.scene_graph)
        return {};
    const auto [transform, camera] = duplicate_camera(app.scene_graph, path);
    if (!transform || !camera)
        return {};
    // The previous current sensor is kept only when it was set; otherwise old_settings stays
    // empty.
    const auto sensor = app.document_settings.find(document_key::current_sensor);
    plexo::any_map old_settings;
    if (sensor != app.document_settings.end())
        old_settings[document_key::current_sensor] = sensor->second;
    const plexo::any_map new_settings{{document_key::current_sensor, scenix::path_to_any_vector(transform->get_path())}};
    // The node command comes first, so the two new nodes exist before the current sensor setting
    // points at the copy's transform.
    return create_multi_command(&app,
                                {scenix::create_node_command(app.scene_graph, scenix::node_command_add, {transform, camera}),
                                 create_params_command(&app, old_settings, new_settings, 0)},
                                0x1231);
}

plexo::iptr<command::i_command_t> make_unlock_camera_command(app_manager_t& app)
{
    const scenix::path_node_ptr camera = app.get_current_sensor_node();
    if (!camera || !app.scene_graph)
        return {};
    // Starting from the local map keeps the camera's other local values and changes only
    // `_locked_`.
    const scenix::map_ptr old_params = camera->get_local_params();
    plexo::any_map params = old_params ? old_params->get() : plexo::any_map();
    params[scenix::params::_locked_] = false;
    return create_multi_command(&app,
                                {scenix::create_node_params_command(app.scene_graph, scenix::node_params_command_node, camera,
                                                                    old_params, app.scene_graph->make_params(std::move(params)))},
                                0x1200);
}

} // namespace app
