/*
 * Searches a graph's path-node index for path nodes by exact path, by parent, by subtree, and by
 * kind plus a parameter value. Every entry treats a null graph as having nothing: it returns null
 * or an empty result, or leaves `out` untouched. A kind is tested by querying the node behind a
 * path node for an interface. Name and type tests read the path node's parameter map, where a
 * missing key, or a value of another type, simply fails the match.
 */
#include "scenix/lookup.h"

#include "scenix/params.h"

#include <algorithm>

namespace scenix {

namespace {

bool passes(const path_node_filter_t& filter, const path_node_ptr& n) { return !filter || filter(n); }

template <class T>
const T* param_of(const path_node_ptr& n, const plexo::ustring& key)
{
    // The map is dereferenced without a null check, so every path node searched must return a map.
    const map_ptr params = n->get_params();
    const auto it = params->get().find(key);
    // any_cast on a pointer gives null for a value of another type, so a `_name_` stored as
    // something other than std::string never matches.
    return it == params->get().end() ? nullptr : boost::any_cast<T>(&it->second);
}

bool answers(const path_node_ptr& n, const plexo::guid_t& iid) { return bool(plexo::iptr<plexo::i_unknown_t>::query(n->get_node(), iid)); }

// The first path node of kind `iid` passing `match`, with its parent path node.
template <class Match>
path_node_pair_t find_object(const plexo::iptr<i_scenix_t>& graph, const plexo::guid_t& iid, Match match)
{
    if (!graph)
        return {};
    const auto index = graph->get_path_nodes();
    for (const auto& n : *index)
        if (answers(n, iid) && match(n))
            return {index->find(parent_path(n->get_path())), n};
    return {};
}

} // namespace

path_node_ptr find_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path)
{
    return graph ? graph->get_path_nodes()->find(path) : nullptr;
}

path_node_ptr find_child_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path)
{
    if (!graph)
        return nullptr;
    const auto index = graph->get_path_nodes();
    // Without a path node at `path` itself this returns null, even if the index holds paths below
    // it.
    if (!index->find(path))
        return nullptr;
    const auto children = index->children(path);
    return children.empty() ? nullptr : children.front();
}

std::vector<path_node_ptr> find_child_path_nodes(const plexo::iptr<i_scenix_t>& graph, const path_t& path, const path_node_filter_t& filter)
{
    std::vector<path_node_ptr> out;
    if (graph)
        for (auto& n : graph->get_path_nodes()->children(path))
            if (passes(filter, n))
                out.push_back(std::move(n));
    return out;
}

void find_descendant_path_nodes(const plexo::iptr<i_scenix_t>& graph, const path_t& path, bool exclude_self, const path_node_filter_t& filter,
                                path_node_set_t& out)
{
    if (!graph)
        return;
    const auto index = graph->get_path_nodes();
    // The subtree includes `path` itself, which exclude_self skips by comparing paths. Because
    // `out` is a set, a path node already in it is not added twice.
    for (const auto& n : index->subtree(path))
        if ((!exclude_self || n->get_path() != path) && passes(filter, n))
            out.insert(n);
}

std::vector<path_node_ptr> find_siblings(const plexo::iptr<i_scenix_t>& graph, const path_t& path, bool exclude_self,
                                         const path_node_filter_t& filter)
{
    std::vector<path_node_ptr> out;
    // An empty path has no parent, so it yields no siblings.
    if (!graph || path.empty())
        return out;
    for (auto& n : graph->get_path_nodes()->children(parent_path(path)))
        if ((!exclude_self || n->get_path() != path) && passes(filter, n))
            out.push_back(std::move(n));
    return out;
}

path_node_pair_t find_camera_by_name(const plexo::iptr<i_scenix_t>& graph, const std::string& name)
{
    return find_object(graph, iid_camera, [&](const path_node_ptr& n) {
        const auto* s = param_of<std::string>(n, params::_name_);
        return s && *s == name;
    });
}

void find_layer_nodes(const plexo::iptr<i_scenix_t>& graph, std::vector<plexo::iptr<i_node_t>>& out)
{
    out.clear();
    if (!graph)
        return;
    for (const auto& n : *graph->get_path_nodes()) {
        const auto& node = n->get_node();
        const map_ptr own = node ? node->get_params() : nullptr;
        // Only the node's own parameters count, not those of its path node. The linear find keeps
        // each node once, so one node placed at two paths gives a single entry.
        if (own && own->get().count(params::_layers_) && std::find(out.begin(), out.end(), node) == out.end())
            out.push_back(node);
    }
}

path_node_pair_t find_light_by_type(const plexo::iptr<i_scenix_t>& graph, const plexo::ustring& type)
{
    return find_object(graph, iid_light, [&](const path_node_ptr& n) {
        const auto* t = param_of<plexo::ustring>(n, params::_type_);
        return t && *t == type;
    });
}

} // namespace scenix
