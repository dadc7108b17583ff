/*
 * Builds a private scene graph from the selected instances. It adds an environment light, copies
 * each distinct source mesh once and gives every usable instance its own transform and instance
 * under one "Asset" node. Each instance's translation is taken relative to the centre of the
 * selection's box, and the asset itself is translated by that centre, so the copies keep their
 * world positions. Every new node is gathered in one set and added to the graph in a single call
 * at the end.
 */
#include "app/core/scatter/asset_from_geometry.h"

#include "app/core/geometry/scene_bounds.h"
#include "app/core/geometry/srt_decomposition.h"

#include "scenix/asset.h"
#include "scenix/factory.h"
#include "scenix/ids.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <map>
#include <string>

namespace app {

namespace sp = scenix::params;
using scenix::math::vec3f;

namespace {

// Makes a transform under the root with an HDRI light below it. Both are only collected in `out`;
// make_asset_from_geometry adds them to the graph with everything else.
void add_environment(const plexo::iptr<scenix::i_scenix_t>& graph, scenix::path_node_set_t& out)
{
    const auto transform = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                              {{sp::_name_, std::string("Environment Transform")}}, {}, 0, 0, 1);
    const auto light = scenix::create_light_path_node(graph, transform->get_path(),
                                                      {{sp::_name_, std::string("Environment")}, {sp::_type_, sp::_hdri_}});
    out.insert(transform);
    out.insert(light);
}

// A copy of `geometry` when it is a mesh, else null.
plexo::iptr<scenix::i_geometry_t> copy_mesh(const plexo::iptr<scenix::i_geometry_t>& geometry)
{
    const auto mesh = plexo::iptr<scenix::i_mesh_t>::query(geometry, scenix::iid_mesh);
    if (!mesh)
        return {};
    return scenix::create_mesh(scenix::node_params(geometry), mesh->get_positions(), mesh->get_normals(), mesh->get_indices(),
                               mesh->get_attribute_sets(), mesh->get_color_sets(), mesh->get_face_ids());
}

// Removes the leading root name: [root, Asset, xfm0, inst] becomes [Asset, xfm0, inst], the key
// form the asset's node map uses. An empty path stays empty.
scenix::path_t without_first(const scenix::path_t& path)
{
    return scenix::path_t(path.begin() + (path.empty() ? 0 : 1), path.end());
}

// Midpoint of the box on each axis, computed from min and max.
vec3f box_centre(const scenix::path_node_set_t& nodes)
{
    scenix::box_t box;
    compute_bounds_of_nodes(nodes, true, -1, box);
    vec3f centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = (box.min[i] + box.max[i]) * 0.5f;
    return centre;
}

} // namespace

void make_asset_from_geometry(plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_set_t& nodes, std::uint64_t& count)
{
    // count is reset and graph replaced before any instance is looked at, so a selection with no
    // usable mesh still yields a new graph holding just the light and an empty asset, with count
    // 0.
    count = 0;
    graph = scenix::create_scenix();
    graph->init();

    scenix::path_node_set_t added;
    add_environment(graph, added);

    const vec3f centre = box_centre(nodes);
    scenix::path_t asset_path = graph->get_root_path();
    asset_path.emplace_back("Asset");

    // copies is keyed by source geometry, so instances sharing one mesh point at a single copy.
    // Non-mesh sources are never cached; they are queried again each time and skipped again.
    std::map<plexo::iptr<scenix::i_geometry_t>, plexo::iptr<scenix::i_geometry_t>> copies;
    std::map<scenix::path_t, plexo::iptr<scenix::i_node_t>> asset_nodes;
    for (const auto& place : nodes) {
        const auto instance = plexo::iptr<scenix::i_geometry_instance_t>::query(place->get_node(), scenix::iid_geometry_instance);
        if (!instance)
            continue;
        const auto source = instance->get_geometry();
        auto cached = copies.find(source);
        if (cached == copies.end()) {
            const auto copy = copy_mesh(source);
            if (!copy)
                continue;
            cached = copies.emplace(source, copy).first;
        }

        srt_t srt;
        decompose_srt(place->get_world_matrix(), srt); // a degenerate placement keeps the identity
        // Example: centre C = (2, 0, 0) and an instance at (5, 1, 0) give xfm translation (3, 1,
        // 0). The asset's translation by C brings it back to (5, 1, 0).
        const plexo::any_map transform = {{sp::_xform_type_, sp::_srt_},
                                          {sp::_scale_, srt.scale},
                                          {sp::_rotation_, srt.rotation},
                                          {sp::_translation_, vec3f(srt.translation - centre)}};
        // count is read before the increment, so names run xfm0, xfm1, and so on. Skipped places
        // never use a number, so the names stay unique and have no gaps.
        const std::string name = "xfm" + std::to_string(count);
        ++count;
        const auto holder = scenix::create_transform_path_node(graph, asset_path, {{sp::_name_, name}}, transform, 1, 0, 0);
        scenix::path_t inst_path = holder->get_path();
        inst_path.emplace_back("inst");
        const auto inst =
            scenix::create_geometry_instance_path_node(graph, inst_path, cached->second, {{sp::_name_, std::string("inst")}}, {});
        // Both the transform and its instance go into the graph's set and into the asset's member
        // map, keyed by path without the root name.
        for (const auto& made : {holder, inst}) {
            added.insert(made);
            asset_nodes[without_first(made->get_path())] = made->get_node();
        }
    }

    // The asset is created only after its member map is complete, because the map is moved into
    // it.
    const auto asset = scenix::create_asset_path_node(graph, asset_path, {{sp::_name_, std::string("Asset")}}, 0, 0, 0,
                                                      std::move(asset_nodes), {}, {}, {}, {}, {}, scenix::translation_matrix(centre));
    added.insert(asset);
    graph->add_path_nodes(added);
}

} // namespace app
