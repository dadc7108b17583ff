/*
 * Reads and lists the named path groups of the selection manager, meaning the layers found through
 * the scene graph's layer-holding node and the saved selections in the document settings.
 * get_layers and saved_selections fetch the two lists. group_rows turns them into display rows,
 * layers first. entry_paths resolves a row's (source, index) back to absolute paths. paths_of,
 * row_covered and path_nodes_at compare those path sets with the current selection and map them
 * back to path nodes. The layer list is borrowed by pointer from the holder's map, which
 * layer_list_t keeps alive alongside it.
 */
#include "app/core/outliner/selection_groups.h"

#include "app/core/document/param_access.h"
#include "app/core/text/utf8_text.h"

#include "app/core/document/app_keys.h"

#include "scenix/lookup.h"
#include "scenix/params.h"

#include <boost/any.hpp>

#include <algorithm>

namespace app {

namespace sp = scenix::params;

layer_list_t get_layers(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    layer_list_t out;
    std::vector<plexo::iptr<scenix::i_node_t>> holders;
    // Only the first holder found is used; an empty result or a null first entry gives an empty
    // layer list.
    scenix::find_layer_nodes(graph, holders);
    if (holders.empty() || !holders.front())
        return out;
    const plexo::iptr<scenix::i_node_t>& holder = holders.front();
    // The holder may sit at several places in the graph, and only its first place is used.
    const std::vector<scenix::path_node_ptr> places = graph->get_path_node_index()->find(holder.get());
    if (places.empty() || places.front()->get_path().size() < 2)
        return out;
    const scenix::path_t& path = places.front()->get_path();
    // For a place with names a, b, c the base path is a, b, which entry_paths later puts in front
    // of every relative layer path.
    out.base_path.assign(path.begin(), path.begin() + 2);
    out.holder = holder->get_params();
    if (out.holder) {
        const auto it = out.holder->get().find(sp::_layers_);
        if (it != out.holder->get().end())
            out.layers = boost::any_cast<path_group_list_t>(&it->second);
    }
    return out;
}

path_group_list_t saved_selections(const plexo::any_map& document_settings)
{
    path_group_list_t selections;
    try_get_param(document_settings, document_key::selections, selections);
    return selections;
}

std::string group_name(const plexo::any_map& group)
{
    std::string name;
    try_get_param(group, sp::_name_, name);
    return name;
}

std::vector<scenix::path_t> group_paths(const plexo::any_map& group)
{
    std::vector<scenix::path_t> paths;
    std::vector<boost::any> stored;
    if (!try_get_param(group, sp::_paths_, stored))
        return paths;
    for (const boost::any& element : stored) {
        // A damaged entry loses only its unreadable paths.
        const auto* names = boost::any_cast<std::vector<boost::any>>(&element);
        if (!names)
            continue;
        try {
            paths.push_back(scenix::any_vector_to_path(*names));
        } catch (const boost::bad_any_cast&) {
        }
    }
    return paths;
}

plexo::any_map make_path_group(const std::string& name, const std::vector<scenix::path_t>& paths)
{
    std::vector<boost::any> stored;
    stored.reserve(paths.size());
    for (const scenix::path_t& path : paths)
        stored.emplace_back(scenix::path_to_any_vector(path));
    // Paths are stored in the vector-of-anys shape that group_paths reads back, so a group made
    // here round-trips in order.
    return {{sp::_name_, name}, {sp::_paths_, std::move(stored)}};
}

std::vector<group_row_t> group_rows(const layer_list_t& layers, const path_group_list_t& selections)
{
    std::vector<group_row_t> rows;
    // Rows carry their index within their own list, so (source, index) identifies the entry while
    // the row's position in the list does not.
    if (layers.layers)
        for (std::size_t i = 0; i < layers.layers->size(); ++i)
            rows.push_back({group_source::layer, i, decode_utf8_lossy(group_name((*layers.layers)[i])) + L" (L)"});
    for (std::size_t i = 0; i < selections.size(); ++i)
        rows.push_back({group_source::selection, i, decode_utf8_lossy(group_name(selections[i]))});
    return rows;
}

path_set_t entry_paths(group_source source, std::size_t index, const layer_list_t& layers, const path_group_list_t& selections)
{
    path_set_t out;
    // Saved selections hold absolute paths and are returned as stored.
    if (source == group_source::selection) {
        if (index < selections.size())
            for (scenix::path_t& path : group_paths(selections[index]))
                out.insert(std::move(path));
        return out;
    }
    if (!layers.layers || index >= layers.layers->size())
        return out;
    for (const scenix::path_t& relative : group_paths((*layers.layers)[index])) {
        // For base path a, b and stored path c, d the result is a, b, c, d.
        scenix::path_t path = layers.base_path;
        path.insert(path.end(), relative.begin(), relative.end());
        out.insert(std::move(path));
    }
    return out;
}

path_set_t paths_of(const scenix::path_node_set_t& selection)
{
    path_set_t out;
    for (const scenix::path_node_ptr& place : selection)
        if (place)
            out.insert(place->get_path());
    return out;
}

bool row_covered(const path_set_t& row, const path_set_t& selected)
{
    // std::includes needs both ranges sorted by the same order, which std::set provides, so this
    // runs in one linear pass.
    return std::includes(selected.begin(), selected.end(), row.begin(), row.end());
}

scenix::path_node_set_t path_nodes_at(const plexo::iptr<scenix::i_scenix_t>& graph, const path_set_t& paths)
{
    scenix::path_node_set_t out;
    if (!graph)
        return out;
    const auto index = graph->get_path_node_index();
    for (const scenix::path_t& path : paths)
        if (scenix::path_node_ptr place = index->find(path))
            out.insert(std::move(place));
    return out;
}

} // namespace app
