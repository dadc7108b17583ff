/*
 * Prepares the path nodes and commands of a model import without changing the graph.
 * find_model_asset and model_asset_path_nodes locate the current model and its subtree.
 * make_import_path_nodes builds the replacement hierarchy under a top "Transform".
 * carry_over_model_state copies parameters from old nodes to new ones, matched by relative path.
 * default_environment_commands swaps in a sky environment when the camera position is open. The
 * old nodes must still be in the graph's path index while state is carried over, because their
 * counterparts are looked up there.
 */
#include "app/core/assets/model_import.h"

#include "app/core/assets/environment_from_image.h"
#include "app/core/geometry/enclosure_fraction.h"

#include "scenix/camera_scenes.h"
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include <algorithm>
#include <cstdint>

namespace app {

namespace p = scenix::params;

namespace {

// An interior keeps its dark environment: at least this share of directions blocked.
constexpr float interior_fraction = 0.75f;
// This is the number of directions enclosure_fraction tests from the probe. With 40, at least 30
// blocked counts as an interior.
constexpr int enclosure_samples = 40;

bool is_camera(const scenix::path_node_ptr& node)
{
    // A null path node, or one without a node, is not a camera. Otherwise the node must answer the
    // camera interface.
    return node && node->get_node() && bool(plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), scenix::iid_camera));
}

// O's node parameters for N: a camera whose remembered scene is gone starts at the first.
scenix::map_ptr carried_node_params(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_ptr& from,
                                    const scenix::path_node_ptr& to)
{
    auto params = from->get_node_params();
    if (!is_camera(to))
        return params;
    // With 3 scenes, an old index of 3 or −1 (which becomes 2^64 − 1) is out of range, and the
    // merged map sets the current scene to 0. Index 1 returns the old map unchanged. With no
    // scenes the check is skipped.
    const int scenes = scenix::camera_scene_count(to);
    // Compared unsigned, so that a negative index counts as out of range too.
    if (scenes >= 1 && std::uint64_t(std::int64_t(scenix::camera_current_scene(from))) >= std::uint64_t(scenes))
        params = graph->make_params(scenix::merge(params ? params->get() : scenix::any_map{}, {{p::_current_scene_, 0}}));
    return params;
}

} // namespace

plexo::iptr<scenix::i_asset_t> find_model_asset(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    for (const auto& asset : graph->get_assets())
        if (plexo::iptr<plexo::i_unknown_t>::query(asset, scenix::iid_model_asset))
            return asset;
    return {};
}

std::vector<scenix::path_node_ptr> model_asset_path_nodes(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                          const plexo::iptr<scenix::i_asset_t>& asset)
{
    std::vector<scenix::path_node_ptr> out;
    const auto node = plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node);
    if (!node)
        return out;
    const auto index = graph->get_path_nodes();
    // An asset node can be placed at several paths. Each placement found in the index adds its
    // subtree to the result.
    for (const auto& top : index->find(node.get()))
        for (const auto& below : index->subtree(top->get_path()))
            out.push_back(below);
    return out;
}

std::vector<scenix::path_node_ptr> make_import_path_nodes(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                          const plexo::iptr<scenix::i_asset_t>& asset, const boost::filesystem::path& file)
{
    auto top_path = graph->get_root_path();
    // The top always goes to root/"Transform". No unique child name is chosen here.
    top_path.emplace_back("Transform");
    const auto node = plexo::iptr<scenix::i_node_t>::query(asset, scenix::iid_node);
    const auto top = graph->make_path_node(top_path, node, graph->make_params({{p::_name_, file.stem().string()}}), nullptr, nullptr);
    scenix::path_node_set_t below;
    scenix::make_path_nodes(graph, top_path, asset, below);
    std::vector<scenix::path_node_ptr> out{top};
    // A top that make_path_nodes also put into `below` is skipped, so it appears only once, at
    // index 0.
    for (const auto& n : below)
        if (n != top)
            out.push_back(n);
    // Only the entries after the top are sorted, so front() stays the new top, as
    // carry_over_model_state expects.
    std::sort(out.begin() + 1, out.end(), [](const auto& a, const auto& b) { return a->get_path() < b->get_path(); });
    return out;
}

void carry_over_model_state(const plexo::iptr<scenix::i_scenix_t>& graph, const std::vector<scenix::path_node_ptr>& old_nodes,
                            const std::vector<scenix::path_node_ptr>& new_nodes)
{
    if (old_nodes.empty() || new_nodes.empty())
        return;
    const auto& new_top = new_nodes.front()->get_path();
    const auto& first_old = old_nodes.front()->get_path();
    // The prefix is the old top path cut to the new top's length, and each new path's elements
    // beyond that length are appended to it. With old top root/Car and new top root/Transform,
    // root/Transform/Wheel maps to root/Car/Wheel.
    const scenix::path_t prefix(first_old.begin(), first_old.begin() + std::min(first_old.size(), new_top.size()));
    const auto index = graph->get_path_nodes();
    for (const auto& n : new_nodes) {
        const auto& path = n->get_path();
        scenix::path_t counterpart = prefix;
        if (path.size() > prefix.size())
            counterpart.insert(counterpart.end(), path.begin() + prefix.size(), path.end());
        const auto old = index->find(counterpart);
        // A new node with no old counterpart keeps the parameters it was made with.
        if (!old)
            continue;
        n->set_transform_params(old->get_transform_params());
        n->set_material_params(old->get_material_params());
        // Node parameters pass through carried_node_params so that a camera's out-of-range scene
        // index is reset.
        n->set_node_params(carried_node_params(graph, old, n));
    }
}

std::vector<plexo::iptr<command::i_command_t>> default_environment_commands(const plexo::iptr<scenix::i_scenix_t>& graph,
                                                                            const plexo::iptr<vorta::i_scene_t>& scene,
                                                                            vorta::i_renderer_t& renderer,
                                                                            const scenix::math::vec3f& probe,
                                                                            const boost::filesystem::path& image)
{
    const auto [transform, light] = scenix::find_light_by_type(graph, p::_hdri_);
    // No commands are returned when there is no environment light, or when it already has an
    // image, so an image already set is never replaced.
    if (!light || light->get_params()->get().count(p::_image_))
        return {};
    if (enclosure_fraction(renderer, probe, enclosure_samples) >= interior_fraction)
        return {};
    // Bounds of 1 and 1 clamp whatever is measured, so the sky always gets intensity 1.
    const auto sky = environment_from_image(graph, scene, image, 1.0f, 1.0f);
    scenix::path_node_set_t old_pair{light};
    if (transform)
        old_pair.insert(transform);
    return {scenix::create_node_command(graph, scenix::node_command_remove, old_pair),
            scenix::create_node_command(graph, scenix::node_command_add, {sky.first, sky.second})};
}

} // namespace app
