/*
 * Builds, without adding them to the graph, the path nodes for a copy of a camera. It first finds
 * names whose paths are free, then makes a top-level transform placed by the channel that
 * duplicate_anim_channel returns. Under that transform it creates a camera path node carrying the
 * original's parameters under the new name and the original camera's own transform parameters.
 */
#include "app/core/camera/duplicate_camera.h"

#include "scenix/anim_channel.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <wx/intl.h>

namespace app {

namespace sp = scenix::params;

std::pair<scenix::path_node_ptr, scenix::path_node_ptr> duplicate_camera(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                                         const scenix::path_t& camera_path)
{
    const scenix::path_node_ptr transform = scenix::find_path_node(graph, camera_path);
    const scenix::path_node_ptr camera = scenix::find_child_path_node(graph, camera_path);
    // An empty camera path has no last element to name the copy after.
    if (!transform || !camera || camera->get_path().empty())
        return {};

    const std::string copy = wxGetTranslation("Copy").utf8_string();
    const std::string holder = wxGetTranslation("Transform").utf8_string();
    const scenix::path_t base = graph->get_root_path();
    const auto index = graph->get_path_nodes();
    std::string name = camera->get_path().back().string();
    std::string tname;
    // Example: "Cam" becomes "Cam - Copy", with the transform "Cam - Copy Transform". If either
    // that transform path or the camera path under it exists, the next try is "Cam - Copy - Copy".
    do {
        name += " - " + copy;
        tname = name + " " + holder;
    } while (index->find(scenix::child_path(base, tname)) || index->find(scenix::child_path(scenix::child_path(base, tname), name)));

    const scenix::anim_channel_ptr channel = scenix::duplicate_anim_channel(camera->get_params(), transform);
    const scenix::path_node_ptr new_transform = scenix::create_transform_path_node(
        graph, base, {{sp::_name_, tname}}, {{sp::_xform_type_, sp::_anim_channel_}, {sp::_channel_, channel}}, 0, 1, 0);

    plexo::any_map params = camera->get_params()->get();
    params[sp::_name_] = name;
    // A camera without its own transform parameters gets an empty map.
    const scenix::map_ptr placement = camera->get_transform_params();
    const scenix::path_node_ptr new_camera =
        scenix::create_camera_path_node(graph, new_transform->get_path(), params, placement ? placement->get() : plexo::any_map());
    return {new_transform, new_camera};
}

} // namespace app
