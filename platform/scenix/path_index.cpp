/*
 * Builds the immutable path-node index: the constructor sorts path nodes by path and records each
 * node's positions, and the lookups then use binary search over that order, relying on a path's
 * descendants following it contiguously.
 */
#include "scenix/path_index.h"

#include <algorithm>

namespace scenix {

namespace {

bool path_less(const path_node_ptr& a, const path_node_ptr& b) { return a->get_path() < b->get_path(); }

} // namespace

path_index_t::path_index_t(std::vector<path_node_ptr> nodes) : m_nodes(std::move(nodes))
{
    std::sort(m_nodes.begin(), m_nodes.end(), path_less);
    // Filled after sorting so the stored positions refer to the sorted order; equal keys are
    // inserted in order of i, keeping each node's positions ascending.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        m_by_node.emplace(m_nodes[i]->get_node().get(), i);
}

path_node_ptr path_index_t::find(const path_t& path) const
{
    const auto it = std::lower_bound(m_nodes.begin(), m_nodes.end(), path, [](const path_node_ptr& n, const path_t& p) { return n->get_path() < p; });
    return it != m_nodes.end() && (*it)->get_path() == path ? *it : nullptr;
}

std::span<const path_node_ptr> path_index_t::subtree(const path_t& path) const
{
    // Paths beginning with `path` sort right after it and before any other path not below it.
    const auto first = std::lower_bound(m_nodes.begin(), m_nodes.end(), path, [](const path_node_ptr& n, const path_t& p) { return n->get_path() < p; });
    // partition_point needs the prefix test to hold for a run and then fail; with nodes {a},
    // {a,b}, {a,b,c}, {b} and path {a}, the span covers the first three.
    const auto last = std::partition_point(first, m_nodes.end(), [&](const path_node_ptr& n) { return is_prefix(path, n->get_path()); });
    return {first, last};
}

std::vector<path_node_ptr> path_index_t::find(const i_node_t* node) const
{
    std::vector<path_node_ptr> out;
    const auto [first, last] = m_by_node.equal_range(node);
    for (auto it = first; it != last; ++it)
        out.push_back(m_nodes[it->second]);
    return out;
}

std::size_t path_index_t::position(const path_node_ptr& node) const
{
    if (!node)
        return m_nodes.size();
    const auto it = std::lower_bound(m_nodes.begin(), m_nodes.end(), node->get_path(),
                                     [](const path_node_ptr& n, const path_t& p) { return n->get_path() < p; });
    // Matches by object, not just by path: another path node with the same path gives size().
    return it != m_nodes.end() && *it == node ? std::size_t(it - m_nodes.begin()) : m_nodes.size();
}

std::vector<path_node_ptr> path_index_t::children(const path_t& path) const
{
    std::vector<path_node_ptr> out;
    for (const auto& n : subtree(path))
        if (is_child(path, n->get_path()))
            out.push_back(n);
    return out;
}

} // namespace scenix
