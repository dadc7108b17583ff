#pragma once

// Assets made in the scene: an asset node is a transform (its matrix places its content)
// that also answers iid_asset and iid_asset_node, so that its content finds it. An asset
// group is such a node without content of its own; it answers iid_asset_group too and
// gathers other assets below its path.

#include "scenix/export.h"
#include "scenix/scenix.h"

#include <map>
#include <vector>

namespace scenix {

using node_list_t = std::vector<plexo::iptr<i_node_t>>;

// Further nodes an asset carries beside its hierarchy; each becomes an item of the asset
// named after its list and position ("material-0", "camera-1" ...).
struct asset_lists_t {
    node_list_t animations, materials, textures, lights, cameras;
};

// An asset node with `params` as its parameters and asset parameters, `nodes` as its
// hierarchy (paths relative to the asset's own place) and `matrix` as its own matrix. The
// three flags are those of a transform node (geometry group, camera holder, light holder).
SCENIX_API plexo::iptr<i_node_t> create_asset(map_ptr params, unsigned geometry_group, unsigned camera_holder, unsigned light_holder,
                                              std::map<path_t, plexo::iptr<i_node_t>> nodes, const node_list_t& animations,
                                              const node_list_t& materials, const node_list_t& textures, const node_list_t& lights,
                                              const node_list_t& cameras, const matrix_t& matrix);
// The general form: items by name, and `model` for an imported model (iid_model_asset).
SCENIX_API plexo::iptr<i_node_t> create_asset_node(map_ptr params, unsigned geometry_group, unsigned camera_holder, unsigned light_holder,
                                                   std::map<path_t, plexo::iptr<i_node_t>> nodes,
                                                   std::map<plexo::ustring, plexo::iptr<i_node_t>> items, const matrix_t& matrix,
                                                   bool model);
// A group of assets (iid_asset_group) placed by `matrix`.
SCENIX_API plexo::iptr<i_node_t> create_asset_group(map_ptr params, const matrix_t& matrix);

// The asset's path node at `path` with `params` as its local node parameters; the asset
// node is made as create_asset does. Like the other path-node factories it does not join
// the graph.
SCENIX_API path_node_ptr create_asset_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path, const any_map& params,
                                                unsigned geometry_group, unsigned camera_holder, unsigned light_holder,
                                                std::map<path_t, plexo::iptr<i_node_t>> nodes, const node_list_t& animations,
                                                const node_list_t& materials, const node_list_t& textures, const node_list_t& lights,
                                                const node_list_t& cameras, const matrix_t& matrix);

} // namespace scenix
