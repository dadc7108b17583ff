#pragma once

// The path-node index: every path node of a graph, ordered by path, so the path nodes
// under a path are one contiguous range, with a second view by node (the places where
// one node sits). An index never changes; the graph replaces it as a whole on every
// structural edit, so a reader keeps a consistent snapshot.

#include "scenix/export.h"
#include "scenix/path_node.h"

#include <map>
#include <span>
#include <vector>

namespace scenix {

class SCENIX_API path_index_t {
public:
    using const_iterator = std::vector<path_node_ptr>::const_iterator;

    path_index_t() = default;
    // Precondition: paths unique.
    explicit path_index_t(std::vector<path_node_ptr> nodes);

    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }
    std::size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    const path_node_ptr& operator[](std::size_t i) const { return m_nodes[i]; }

    // The path node at exactly `path`, or null.
    path_node_ptr find(const path_t& path) const;
    // `path`'s path node (when present) and all path nodes below it, in path order.
    std::span<const path_node_ptr> subtree(const path_t& path) const;
    // The path nodes exactly one name below `path`, in path order.
    std::vector<path_node_ptr> children(const path_t& path) const;
    // The path nodes whose node is `node`, in path order.
    std::vector<path_node_ptr> find(const i_node_t* node) const;
    // The position of `node` in path order, or size() when it is not in the index.
    std::size_t position(const path_node_ptr& node) const;

private:
    std::vector<path_node_ptr> m_nodes;
    std::multimap<const i_node_t*, std::size_t> m_by_node; // positions in m_nodes, ascending per node
};

} // namespace scenix
