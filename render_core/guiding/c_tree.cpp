/*
 * Keeps a binary tree of hit counts over the scene box. count_hit walks from the root to a leaf
 * and adds one to that leaf and to the total. refine splits leaves that hold too many hits, with
 * the split axis cycling x, y, z. build lists the leaves depth first, with a distribution weighted
 * by their counts, and choose_leaf draws from it. Nodes sit in one vector and name their children
 * by index, so growing the vector keeps the links intact.
 */
#include "guiding/c_tree.h"

#include "guiding/atomic_float.h"

#include <algorithm>
#include <utility>

namespace VORTA_NS::path_guiding {

namespace {
// Keeps first + 1 inside std::uint32_t when refine appends two children: with a size below 2^32 −
// 2, the highest new index is at most 2^32 − 2.
constexpr std::uint64_t node_limit = (std::uint64_t(1) << 32) - 2;
}

c_tree_t::c_tree_t(const guiding_box_t& scene_bounds)
    : m_nodes(1), m_box(scene_bounds.grown(1.1f)), m_mutex(std::make_shared<std::mutex>())
{
}

c_tree_t::c_tree_t(const c_tree_t& o)
    : m_total(o.total()), m_nodes(o.m_nodes.size()), m_box(o.m_box), m_mutex(o.m_mutex), m_leaves(o.m_leaves),
      m_distribution(o.m_distribution)
{
    for (std::size_t n = 0; n < m_nodes.size(); ++n) {
        const c_tree_node_t& from = o.m_nodes[n];
        m_nodes[n].count = atomic_load(from.count);
        m_nodes[n].is_leaf = from.is_leaf;
        m_nodes[n].axis = from.axis;
        m_nodes[n].children = from.children;
    }
}

float c_tree_t::total() const { return atomic_load(m_total); }

void c_tree_t::count_hit(const math::vec3f& p)
{
    // q is p in the box's unit cube, and each step down rescales it to the position within the
    // chosen half. A point outside the box still reaches a leaf, because each step only compares
    // against 0.5.
    math::vec3f q = (p - m_box.min) / m_box.extent();
    std::uint32_t node = 0;
    while (!m_nodes[node].is_leaf) {
        const int a = m_nodes[node].axis;
        if (q[a] < 0.5f) {
            q[a] *= 2.0f;
            node = m_nodes[node].children[0];
        } else {
            q[a] = (q[a] - 0.5f) * 2.0f;
            node = m_nodes[node].children[1];
        }
    }
    atomic_add(m_nodes[node].count, 1.0f);
    atomic_add(m_total, 1.0f);
}

void c_tree_t::refine(float fraction, int max_mb)
{
    // Counts 10 per node against max_mb · 10^6. For example, 100000 nodes give 1.0, which is
    // already enough to stop refining at max_mb = 1.
    if (max_mb >= 0 && 10.0 * double(m_nodes.size()) / 1000000.0 >= double(max_mb))
        return;

    const float limit = m_total * fraction;
    std::vector<std::pair<std::uint32_t, int>> stack{{0u, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        // Children are pushed and visited in the same pass, so a full leaf keeps splitting until
        // its halves fall to the limit. With a limit of 10, a count of 35 gives children of 17.5
        // and grandchildren of 8.75, which stay leaves.
        if (m_nodes[node].is_leaf && m_nodes.size() < node_limit && m_nodes[node].count > limit) {
            const std::size_t first = m_nodes.size();
            m_nodes.resize(first + 2);
            // Taken only after the resize, which may move the vector's storage.
            c_tree_node_t& n = m_nodes[node];
            for (std::uint32_t i = 0; i < 2; ++i) {
                const auto c = static_cast<std::uint32_t>(first + i);
                n.children[i] = c;
                m_nodes[c].axis = (n.axis + 1) % 3;
                m_nodes[c].count = 0.5f * n.count;
            }
            n.is_leaf = false;
        }
        if (!m_nodes[node].is_leaf) {
            stack.emplace_back(m_nodes[node].children[0], depth + 1);
            stack.emplace_back(m_nodes[node].children[1], depth + 1);
        }
    }
}

void c_tree_t::for_each_leaf(const std::function<void(const c_tree_node_t*, const math::vec3f&, const math::vec3f&)>& f,
                             const math::vec3f& root_min, const math::vec3f& root_size) const
{
    struct entry_t {
        std::uint32_t node;
        math::vec3f min, size;
    };
    // Child 1 is pushed first so that child 0 is visited first.
    std::vector<entry_t> stack{{0u, root_min, root_size}};
    while (!stack.empty()) {
        const entry_t e = stack.back();
        stack.pop_back();
        const c_tree_node_t& n = m_nodes[e.node];
        if (n.is_leaf) {
            f(&n, e.min, e.size);
            continue;
        }
        math::vec3f size = e.size;
        size[n.axis] *= 0.5f;
        math::vec3f upper = e.min;
        upper[n.axis] += size[n.axis];
        stack.push_back({n.children[1], upper, size});
        stack.push_back({n.children[0], e.min, size});
    }
}

void c_tree_t::build()
{
    std::lock_guard lock(*m_mutex);
    m_leaves.clear();
    std::vector<float> weights;
    for_each_leaf(
        [&](const c_tree_node_t* node, const math::vec3f& min, const math::vec3f& size) {
            m_leaves.push_back({size, min, static_cast<int>(m_leaves.size())});
            weights.push_back(node->count);
        },
        m_box.min, m_box.extent());
    m_distribution.init(weights);
}

c_tree_t::leaf_choice_t c_tree_t::choose_leaf(float u) const
{
    const int count = m_distribution.count();
    const float* cdf = m_distribution.cdf();
    const int first_not_below = static_cast<int>(std::lower_bound(cdf, cdf + count + 1, u) - cdf);
    // lower_bound finds the first cdf entry not below u, so k is the interval whose upper end
    // reaches u. With cdf {0, 0.25, 1}, u = 0.25 gives k = 0 and density 2 · 0.25 = 0.5; u = 0 is
    // clamped to k = 0.
    const int k = std::clamp(first_not_below - 1, 0, std::max(count - 1, 0));
    const float width = count > 0 ? cdf[k + 1] - cdf[k] : 0.0f;
    return {k, width != 0.0f ? float(count) * width : 0.0f};
}

} // namespace VORTA_NS::path_guiding
