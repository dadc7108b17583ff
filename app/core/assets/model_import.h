#pragma once

// The scene-graph side of a model import: the scene holds at most one imported model (the
// model asset), which an import replaces and a reimport reads again, carrying over what
// the user gave the previous model's parts. These steps change nothing by themselves: they
// make the path nodes and commands the import executes and records as one undo step.

#include "render_api/i_renderer.h"
#include "render_api/i_scene.h"
#include "scenix/scenix.h"

#include "undo/interfaces.h"

#include <boost/filesystem/path.hpp>

#include <vector>

namespace app {

// The first asset of the graph that is an imported model; null when there is none.
plexo::iptr<scenix::i_asset_t> find_model_asset(const plexo::iptr<scenix::i_scenix_t>& graph);

// The path nodes of `asset` in the graph with everything below them, in path order.
std::vector<scenix::path_node_ptr> model_asset_path_nodes(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                          const plexo::iptr<scenix::i_asset_t>& asset);

// The new path nodes of an import: the top node at the root's "Transform" (the asset itself,
// named after the file's stem) and the asset's hierarchy under it, top first, then in path order.
std::vector<scenix::path_node_ptr> make_import_path_nodes(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                          const plexo::iptr<scenix::i_asset_t>& asset, const boost::filesystem::path& file);

// Reimport: every new path node whose relative place existed under the previous model's
// top node takes that old node's transform, material and node parameters. A camera whose
// old current scene is not one of its scenes now (also a negative index) starts at scene
// 0; a camera without scenes keeps the index. `old_nodes` are the previous model's path
// nodes in path order (the first is its top node); `new_nodes` start with the new top.
void carry_over_model_state(const plexo::iptr<scenix::i_scenix_t>& graph, const std::vector<scenix::path_node_ptr>& old_nodes,
                            const std::vector<scenix::path_node_ptr>& new_nodes);

// The default environment of an import: when the scene's environment light has no image
// and `probe` (the camera's position) is open (under three quarters of 40 directions
// blocked, through the unlocked renderer), the commands that replace the light and its
// transform by the sky `image` at intensity 1: remove { transform, light }, add the new
// pair. Empty when the scene keeps its environment.
std::vector<plexo::iptr<command::i_command_t>> default_environment_commands(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                                            const plexo::iptr<vorta::i_scene_t>& scene,
                                                                            vorta::i_renderer_t& renderer,
                                                                            const scenix::math::vec3f& probe,
                                                                            const boost::filesystem::path& image);

} // namespace app
