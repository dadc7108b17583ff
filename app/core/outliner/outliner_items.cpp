/*
 * Decides how a path node appears in the outliner. Its kind comes from the interfaces its node
 * answers, and each kind maps to an icon. Its text is the stored UTF-8 name, decoded leniently.
 * Its place among siblings comes from a key made of the main-asset flag and the name.
 * outliner_children puts these together: it keeps the graph's children that are listed and have a
 * kind, then sorts them by that key.
 */
#include "app/core/outliner/outliner_items.h"

#include "app/core/document/param_access.h"
#include "app/core/text/utf8_text.h"

#include "scenix/lookup.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <algorithm>
#include <utility>

namespace app {

namespace sp = scenix::params;

const char* const outliner_icon_names[6] = {"OutlinerScene",  "OutlinerMainAsset", "OutlinerAsset",
                                            "OutlinerUnres",  "OutlinerTransform", "OutlinerInstance"};

namespace {

// False for a null path node or one without a node; otherwise, whether the query of the node for
// iid succeeds.
bool answers(const scenix::path_node_ptr& place, const plexo::guid_t& iid)
{
    return place && place->get_node() && plexo::iptr<plexo::i_unknown_t>::query(place->get_node(), iid);
}

} // namespace

// The tests run in a fixed order, and the first match decides. So a node that is both an asset and
// a transform shows as an asset, and an unresolved reference wins over everything else.
outliner_kind outliner_kind_of(const scenix::path_node_ptr& place)
{
    if (answers(place, scenix::iid_unresolved_ref))
        return outliner_kind::unresolved;
    if (answers(place, scenix::iid_asset))
        return answers(place, scenix::iid_model_asset) ? outliner_kind::main_asset : outliner_kind::asset;
    if (answers(place, scenix::iid_transform))
        return outliner_kind::transform;
    if (answers(place, scenix::iid_geometry_instance) || answers(place, scenix::iid_multi_geometry_instance))
        return outliner_kind::instance;
    return outliner_kind::none;
}

// Returns -1 for none, which has no icon. No kind maps to the scene icon; only the root item uses
// it.
int outliner_image_of(outliner_kind kind)
{
    switch (kind) {
    case outliner_kind::unresolved: return outliner_image_unresolved;
    case outliner_kind::main_asset: return outliner_image_main_asset;
    case outliner_kind::asset: return outliner_image_asset;
    case outliner_kind::transform: return outliner_image_transform;
    case outliner_kind::instance: return outliner_image_instance;
    case outliner_kind::none: break;
    }
    return -1;
}

bool is_outliner_container(outliner_kind kind)
{
    return kind != outliner_kind::none && kind != outliner_kind::instance;
}

bool outliner_lists(const scenix::path_node_ptr& place)
{
    return place && !place->is_camera_transform() && !place->is_light_transform();
}

std::string outliner_name(const scenix::path_node_ptr& place)
{
    std::string name;
    if (place)
        try_get_param(place->get_params(), sp::_name_, name);
    return name;
}

std::wstring outliner_text(const std::string& name)
{
    return decode_utf8_lossy(name);
}

bool is_main_asset(const scenix::path_node_ptr& place)
{
    if (!place || !place->get_node())
        return false;
    const auto asset = plexo::iptr<scenix::i_asset_t>::query(place->get_node(), scenix::iid_asset);
    return asset && !asset->is_secondary();
}

outliner_sort_key_t outliner_sort_key(const scenix::path_node_ptr& place)
{
    return {is_main_asset(place), outliner_name(place)};
}

bool compare_outliner_items(const scenix::path_node_ptr& a, const scenix::path_node_ptr& b)
{
    return outliner_sort_key(a) < outliner_sort_key(b);
}

// Each key reads the _name_ parameter, so keys are built once per element rather than once per
// comparison. The path nodes are moved into the pairs and moved back after sorting.
void sort_outliner_items(std::vector<scenix::path_node_ptr>& places)
{
    std::vector<std::pair<outliner_sort_key_t, scenix::path_node_ptr>> keyed;
    keyed.reserve(places.size());
    for (auto& place : places)
        keyed.emplace_back(outliner_sort_key(place), std::move(place));
    // Stable, so that siblings of equal keys keep the graph's path order from one reading
    // to the next.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // keyed has exactly as many entries as places, so index i is valid in both.
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] = std::move(keyed[i].second);
}

std::vector<scenix::path_node_ptr> outliner_children(const plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_t& path)
{
    std::vector<scenix::path_node_ptr> children = scenix::find_child_path_nodes(
        graph, path, [](const scenix::path_node_ptr& p) { return outliner_lists(p) && outliner_kind_of(p) != outliner_kind::none; });
    sort_outliner_items(children);
    return children;
}

} // namespace app
