/*
 * Loads an asset file through the asset manager and builds, in `graph`, the path nodes that place
 * it. The asset goes under a new child of the root: an instance node for the loaded top node, plus
 * a copy of each deeper node of the asset moved under that child. Cameras and nodes marked to skip
 * on placement are left out, together with everything below them. The asset's bounding box is
 * computed from its own graph, and `out` is replaced only on success.
 */
#include "app/core/assets/asset_drop.h"

#include "app/core/document/unique_child_name.h"
#include "app/core/geometry/scene_bounds.h"

#include "scenix/ids.h"
#include "scenix/params.h"

#include <algorithm>

namespace app {
namespace {

// The geometry mask of what a placed asset is measured by.
constexpr int placed_geometry_mask = 2;

bool stays_out(const scenix::path_node_t& place)
{
    // A place with no node, one marked to skip on placement, a camera place, or a node answering
    // the camera interface is left out.
    const auto& node = place.get_node();
    return !node || node->skip_on_placement() || place.is_camera() ||
           bool(plexo::iptr<plexo::i_unknown_t>::query(node, scenix::iid_camera));
}

bool below(const scenix::path_t& path, const scenix::path_t& top)
{
    // A strict prefix test: {"asset", "n", "a"} is below {"asset", "n"}, but no path is below
    // itself.
    return path.size() > top.size() && std::equal(top.begin(), top.end(), path.begin());
}

} // namespace

bool make_asset_drop(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<scenix::i_asset_manager_t>& assets,
                     const boost::filesystem::path& file, asset_drop_t& out)
{
    if (!graph || !assets)
        return false;
    const scenix::loaded_asset_t loaded = assets->load(std::filesystem::path(file.native()));
    // A failed load or a load without a graph leaves `out` untouched.
    if (!loaded || !loaded.graph)
        return false;

    plexo::ustring key;
    std::string name;
    const scenix::path_t root = graph->get_root_path();
    // Gives a child key and display name under the root, built from the file's stem.
    make_unique_child_name(graph, root, "i", file.stem().string(), key, name);
    scenix::path_t top = root;
    top.push_back(key);

    asset_drop_t drop;
    const auto index = loaded.graph->get_path_nodes();
    // The box is measured over the asset's own graph, counting only geometry under mask 2.
    compute_bounds_of_children(*index, false, placed_geometry_mask, drop.box);
    drop.instance = graph->make_path_node(top, loaded.node,
                                          graph->make_params({{scenix::params::_name_, name}}), graph->make_params({}), nullptr);
    drop.nodes.insert(drop.instance);

    // The content lies three names deep or more ({"asset", name, …}); a skipped node
    // takes what lies below it along.
    std::vector<scenix::path_t> skipped;
    for (const auto& place : *index) {
        const scenix::path_t& path = place->get_path();
        // Paths shorter than three names are the asset's top levels, which the instance node
        // already stands for.
        if (path.size() < 3)
            continue;
        // Earlier-skipped paths must come before their descendants in the index for this check to
        // catch them.
        if (std::any_of(skipped.begin(), skipped.end(), [&](const scenix::path_t& s) { return below(path, s); }))
            continue;
        if (stays_out(*place)) {
            skipped.push_back(path);
            continue;
        }
        scenix::path_t at = top;
        // The first two names give way to the new child. Example: {"asset", "chair", "leg"}
        // becomes top + {"leg"}.
        at.insert(at.end(), path.begin() + 2, path.end());
        drop.nodes.insert(graph->make_path_node(at, place->get_node(), place->get_local_params(), place->get_transform_params(),
                                                place->get_local_material()));
    }
    // `out` is written only here, after every node is made.
    out = std::move(drop);
    return true;
}

} // namespace app
