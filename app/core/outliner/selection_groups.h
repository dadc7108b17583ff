#pragma once

// The selection manager's groups without windows: the saved selections of the document
// (the document setting "selections") and the layers of the scene graph, both lists of
// named path groups ({`_name_`: UTF-8 text, `_paths_`: paths as path_to_any_vector makes
// them}). Saved selections hold absolute paths; a layer's paths are relative to the base
// path of the node that holds the layers.

#include "scenix/path.h"
#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include "plexo/any_map.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace app {

using path_group_list_t = std::vector<plexo::any_map>;
using path_set_t = std::set<scenix::path_t>; // in path order: name by name, a proper prefix first

struct layer_list_t {
    scenix::path_t base_path;
    scenix::map_ptr holder; // the map that `layers` lies in, kept alive with it
    const path_group_list_t* layers = nullptr; // none without a layer list
};

// The layers of the first node that holds a layer list. The base path is the first two
// names of that node's first place; a place of fewer than two names gives no layers.
layer_list_t get_layers(const plexo::iptr<scenix::i_scenix_t>& graph);

// The document's saved selections; none when the setting is missing or of another type.
path_group_list_t saved_selections(const plexo::any_map& document_settings);

// A group's `_name_`; empty when it is missing or not text.
std::string group_name(const plexo::any_map& group);
// A group's paths as stored: elements of `_paths_` that are not paths are skipped, and a
// group without a `_paths_` list has none.
std::vector<scenix::path_t> group_paths(const plexo::any_map& group);
// A group named `name` holding `paths` in the given order.
plexo::any_map make_path_group(const std::string& name, const std::vector<scenix::path_t>& paths);

enum class group_source { layer, selection };

// One row of the list: where its entry is, and its text.
struct group_row_t {
    group_source source;
    std::size_t index; // in the layer list or in the saved selections
    std::wstring text;
};

// The layers ("name (L)") and then the saved selections, each in list order. Names that
// are not UTF-8 show replacement characters.
std::vector<group_row_t> group_rows(const layer_list_t& layers, const path_group_list_t& selections);

// The absolute paths of the entry at (source, index): a saved selection's own, a layer's
// with the base path in front. None for an index outside its list or a missing layer list.
path_set_t entry_paths(group_source source, std::size_t index, const layer_list_t& layers, const path_group_list_t& selections);

// The paths of the selected path nodes.
path_set_t paths_of(const scenix::path_node_set_t& selection);

// True when the selection holds every path of the row (so always for a row without paths).
bool row_covered(const path_set_t& row, const path_set_t& selected);

// The path nodes at these paths; paths without one are skipped.
scenix::path_node_set_t path_nodes_at(const plexo::iptr<scenix::i_scenix_t>& graph, const path_set_t& paths);

} // namespace app
