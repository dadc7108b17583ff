/*
 * Implements the spatial tree as a flat node vector linked by 32-bit child indices. Lookups
 * descend from node 0, halving on each node's axis. Refinement splits leaves whose building weight
 * is too large, and parallel iteration visits the leaves with TBB. Children are appended, so
 * existing indices never change, but a split can reallocate the vector and invalidate references
 * into it.
 */
#include "guiding/sd_tree.h"

#include <tbb/parallel_for_each.h>
#include <tbb/task_group.h>

#include <utility>

namespace VORTA_NS::path_guiding {

namespace {
// Keeps the node count within what uint32 child indices can address.
constexpr std::uint64_t node_limit = (std::uint64_t(1) << 32) - 2;
}

// Node 0 is the root leaf. The box is grown by 1.1 so that points on the scene bounds lie inside
// it.
sd_tree_t::sd_tree_t(const guiding_box_t& scene_bounds)
    : m_nodes(1), m_box(scene_bounds.grown(1.1f)), m_mutex(std::make_shared<std::mutex>())
{
}

std::uint32_t sd_tree_t::leaf_index(const math::vec3f& p, math::vec3f* voxel_size) const
{
    // q is the point in box-normalised coordinates. Each step maps the chosen half back onto
    // [0,1], and s halves with it to give the leaf's extent. Example: q.x = 0.7 at an x split goes
    // to child 1 with q.x = 0.4.
    math::vec3f q = (p - m_box.min) / m_box.extent();
    math::vec3f s = m_box.extent();
    std::uint32_t node = 0;
    while (!m_nodes[node].is_leaf) {
        const int a = m_nodes[node].axis;
        s[a] *= 0.5f;
        if (q[a] < 0.5f) {
            q[a] *= 2.0f;
            node = m_nodes[node].children[0];
        } else {
            q[a] = (q[a] - 0.5f) * 2.0f;
            node = m_nodes[node].children[1];
        }
    }
    if (voxel_size)
        *voxel_size = s;
    return node;
}

d_tree_wrapper_t* sd_tree_t::find_leaf(const math::vec3f& p) { return &m_nodes[leaf_index(p, nullptr)].d_tree; }

d_tree_wrapper_t* sd_tree_t::find_leaf(const math::vec3f& p, math::vec3f& voxel_size)
{
    return &m_nodes[leaf_index(p, &voxel_size)].d_tree;
}

const d_tree_wrapper_t* sd_tree_t::find_leaf(const math::vec3f& p) const
{
    return &m_nodes[leaf_index(p, nullptr)].d_tree;
}

std::size_t sd_tree_t::approximate_memory() const
{
    std::size_t bytes = 0;
    for (const auto& node : m_nodes)
        bytes += node.d_tree.approximate_memory();
    return bytes;
}

void sd_tree_t::refine(std::uint64_t threshold, int max_mb)
{
    // Size is checked once, in decimal megabytes; a tree that passes max_mb during this call keeps
    // splitting.
    if (max_mb >= 0 && approximate_memory() / 1000000.0 >= double(max_mb))
        return;

    const float limit = float(threshold);
    std::vector<std::pair<std::uint32_t, int>> stack{{0u, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // A node just split is visited again through its children, which carry half its weight, so
        // splitting repeats until every leaf is at or below the threshold.
        if (m_nodes[node].is_leaf && m_nodes.size() < node_limit &&
            m_nodes[node].d_tree.building.statistical_weight() > limit)
            subdivide(node);
        if (!m_nodes[node].is_leaf) {
            stack.emplace_back(m_nodes[node].children[0], depth + 1);
            stack.emplace_back(m_nodes[node].children[1], depth + 1);
        }
    }
}

void sd_tree_t::subdivide(std::uint32_t parent)
{
    const std::size_t first = m_nodes.size();
    if (first + 2 > (std::uint64_t(1) << 32) - 1)
        return; // the indices would not fit: the tree stays as it is
    m_nodes.resize(first + 2);

    // The reference is taken after the resize, which may reallocate.
    sd_tree_node_t& p = m_nodes[parent];
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto c = static_cast<std::uint32_t>(first + i);
        p.children[i] = c;
        sd_tree_node_t& child = m_nodes[c];
        child.axis = (p.axis + 1) % 3;
        // Each child starts from a copy of the parent's distributions and takes half of its
        // building weight as its share of the region.
        child.d_tree = p.d_tree;
        child.d_tree.building.scale_statistical_weight(0.5f);
    }
    p.is_leaf = false;
    // The parent's distributions are cleared because it is now an inner node.
    p.d_tree.clear();
}

void sd_tree_t::for_each_d_tree_wrapper_parallel(const std::function<void(d_tree_wrapper_t*)>& f)
{
    tbb::task_group_context context;
    tbb::parallel_for_each(
        m_nodes.begin(), m_nodes.end(),
        [&](sd_tree_node_t& node) {
            // Inner nodes are skipped, since their wrappers are cleared.
            if (node.is_leaf)
                f(&node.d_tree);
        },
        context);
}

} // namespace VORTA_NS::path_guiding
