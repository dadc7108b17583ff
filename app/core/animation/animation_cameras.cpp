/*
 * Walks the subtree of each direct child of the root and takes at most one camera with more than
 * one scene from it. The result holds that camera's display name, its full parameter map and its
 * path, in walk order.
 */
#include "app/core/animation/animation_cameras.h"

#include "app/core/text/display_text.h"

#include "scenix/camera_scenes.h"
#include "scenix/params.h"

#include <boost/any.hpp>

#include <string>

namespace app {

std::vector<animation_camera_t> collect_animation_cameras(const scenix::path_index_t& index, const scenix::path_t& root)
{
    std::vector<animation_camera_t> cameras;
    for (const scenix::path_node_ptr& top : index.children(root)) {
        for (const scenix::path_node_ptr& node : index.subtree(top->get_path())) {
            // camera_scene_count is 0 for a node that is no camera.
            if (scenix::camera_scene_count(node) <= 1) {
                continue;
            }
            const scenix::map_ptr params = node->get_params();
            // A node without a parameter map reads as empty, so its name lookup fails and the node
            // is not offered.
            const plexo::any_map values = params ? params->get() : plexo::any_map();
            const auto name = values.find(scenix::params::_name_);
            if (name != values.end()) {
                if (const auto* text = boost::any_cast<std::string>(&name->second)) {
                    cameras.push_back({display_text(*text), values, node->get_path()});
                }
            }
            // Reached for every camera with more than one scene, named or not. A camera without a
            // string name still ends this subtree's walk, so later cameras below the same top node
            // are never offered.
            break;
        }
    }
    return cameras;
}

} // namespace app
