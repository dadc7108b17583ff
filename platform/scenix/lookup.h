#pragma once

// Finding path nodes of a graph by path, by kind and by name.

#include "scenix/export.h"
#include "scenix/scenix.h"

#include <functional>
#include <utility>
#include <vector>

namespace scenix {

using path_node_filter_t = std::function<bool(const path_node_ptr&)>; // empty: every path node
using path_node_pair_t = std::pair<path_node_ptr, path_node_ptr>; // transform, object

// The path node at exactly `path`, or null.
SCENIX_API path_node_ptr find_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path);
// The first child (in path order) of the path node at `path`, or null.
SCENIX_API path_node_ptr find_child_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path);
// The children of `path` that pass the filter, in path order.
SCENIX_API std::vector<path_node_ptr> find_child_path_nodes(const plexo::iptr<i_scenix_t>& graph, const path_t& path,
                                                            const path_node_filter_t& filter = {});
// Adds to `out` the path nodes below `path` that pass the filter, and `path`'s own path
// node unless `exclude_self`.
SCENIX_API void find_descendant_path_nodes(const plexo::iptr<i_scenix_t>& graph, const path_t& path, bool exclude_self,
                                           const path_node_filter_t& filter, path_node_set_t& out);
// The children of `path`'s parent that pass the filter, without `path` itself when `exclude_self`.
SCENIX_API std::vector<path_node_ptr> find_siblings(const plexo::iptr<i_scenix_t>& graph, const path_t& path, bool exclude_self,
                                                    const path_node_filter_t& filter = {});
// The first camera (in path order) whose `_name_` is `name`, with its transform (its
// parent path node). Both null when there is none.
SCENIX_API path_node_pair_t find_camera_by_name(const plexo::iptr<i_scenix_t>& graph, const std::string& name);
// The nodes whose own parameters hold `_layers_` (a vector of layer maps), each once, in
// the order of their first place in the path-node index; cleared first.
SCENIX_API void find_layer_nodes(const plexo::iptr<i_scenix_t>& graph, std::vector<plexo::iptr<i_node_t>>& out);
// The first light whose `_type_` is `type`, with its transform.
SCENIX_API path_node_pair_t find_light_by_type(const plexo::iptr<i_scenix_t>& graph, const plexo::ustring& type);

} // namespace scenix
