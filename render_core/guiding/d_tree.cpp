/*
 * Stores a directional quadtree as a vector of four-quadrant nodes linked by 16-bit indices; index
 * 0 marks a leaf, since the root is never anyone's child. Workers splat weighted irradiance into
 * leaf quadrants with atomic adds. build then fills each interior quadrant from its child, and pdf
 * and sample read the shares from the top down. reset lays out a new, zeroed topology from a built
 * tree, so the order is record, build, then sample or reset.
 */
#include "guiding/d_tree.h"

#include "guiding/atomic_float.h"
#include "guiding/canonical_map.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS::path_guiding {

d_tree_t::d_tree_t(const d_tree_t& o)
    : m_nodes(o.m_nodes.size()), m_sum(o.sum()), m_statistical_weight(o.statistical_weight()),
      m_max_depth(o.m_max_depth)
{
    for (std::size_t n = 0; n < m_nodes.size(); ++n) {
        const d_tree_node_t& from = o.m_nodes[n];
        for (int i = 0; i < 4; ++i)
            m_nodes[n].sums[i] = atomic_load(from.sums[i]);
        m_nodes[n].children = from.children;
    }
}

d_tree_t& d_tree_t::operator=(const d_tree_t& o)
{
    if (this != &o)
        *this = d_tree_t(o);
    return *this;
}

int d_tree_node_t::quadrant(math::vec2f& p)
{
    int i = 0;
    if (p.x >= 0.5f) {
        i |= 1;
        p.x = 2.0f * (p.x - 0.5f);
    } else {
        p.x *= 2.0f;
    }
    if (p.y >= 0.5f) {
        i |= 2;
        p.y = 2.0f * (p.y - 0.5f);
    } else {
        p.y *= 2.0f;
    }
    return i;
}

int d_tree_t::depth_at(math::vec2f p) const
{
    int depth = 1;
    std::uint16_t node = 0;
    for (;;) {
        const int i = d_tree_node_t::quadrant(p);
        const std::uint16_t child = m_nodes[node].children[i];
        if (child == 0)
            return depth;
        node = child;
        ++depth;
    }
}

void d_tree_t::record_irradiance(math::vec2f p, float irradiance, float weight)
{
    if (!std::isfinite(weight) || !(weight > 0.0f))
        return;
    atomic_add(m_statistical_weight, weight);
    if (!std::isfinite(irradiance) || !(irradiance > 0.0f))
        return;

    // s is the side of p's leaf cell, so the box around p has area s². Dividing by s² deposits
    // irradiance·weight in total when the box lies inside the square; at depth 2, s = 0.25 and
    // each unit of area gets 16 times the product.
    const float s = std::pow(0.5f, static_cast<float>(depth_at(p)));
    const math::vec2f half(0.5f * s);
    splat(0, {0.0f, 0.0f}, 1.0f, p - half, p + half, irradiance * weight / (s * s));
}

// Adds value·(overlap area) of the box [lo, hi] to every leaf quadrant under `node`.
// Whatever lies outside the unit square is lost: φ does not wrap around.
void d_tree_t::splat(std::uint16_t node, math::vec2f origin, float size, math::vec2f lo, math::vec2f hi, float value)
{
    const float half = 0.5f * size;
    for (int i = 0; i < 4; ++i) {
        const math::vec2f q_lo = origin + math::vec2f(half * float(i & 1), half * float(i >> 1));
        const math::vec2f q_hi = q_lo + math::vec2f(half);
        // Overlap of [lo, hi] with quadrant i; a box spanning several quadrants gives each its
        // share by area.
        const float area = std::max(0.0f, std::min(hi.x, q_hi.x) - std::max(lo.x, q_lo.x)) *
                           std::max(0.0f, std::min(hi.y, q_hi.y) - std::max(lo.y, q_lo.y));
        if (!(area > 0.0f))
            continue;
        const std::uint16_t child = m_nodes[node].children[i];
        if (child != 0)
            splat(child, q_lo, half, lo, hi, value);
        else
            atomic_add(m_nodes[node].sums[i], value * area);
    }
}

float d_tree_t::build_node(std::uint16_t node)
{
    // Post-order: each interior quadrant takes its child's total before this node returns its own
    // total.
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t child = m_nodes[node].children[i];
        if (child != 0)
            m_nodes[node].sums[i] = build_node(child);
    }
    return m_nodes[node].total();
}

void d_tree_t::build() { m_sum = build_node(0); }

void d_tree_t::reset(const d_tree_t& previous, int new_max_depth, float threshold)
{
    struct entry_t {
        std::uint16_t node;
        std::uint16_t other;
        const d_tree_t* other_tree;
        int depth;
    };

    m_statistical_weight = 0;
    m_sum = 0;
    m_max_depth = 0;
    m_nodes.assign(1, d_tree_node_t{});

    // Shares come from previous's built sums. For an empty previous tree, a quadrant at depth d
    // gets 0.25^d, its share of the area.
    const float total = previous.m_sum;
    std::vector<entry_t> stack{{0, 0, &previous, 1}};
    while (!stack.empty()) {
        const entry_t e = stack.back();
        stack.pop_back();
        m_max_depth = std::max(m_max_depth, e.depth);

        // A copy: the other node may live in this tree, whose vector grows below.
        const d_tree_node_t other = e.other_tree->m_nodes[e.other];
        for (int i = 0; i < 4; ++i) {
            const float fraction = total > 0.0f ? other.sums[i] / total : std::pow(0.25f, float(e.depth));
            if (!(e.depth < new_max_depth && fraction > threshold))
                continue;
            const auto index = static_cast<std::uint16_t>(m_nodes.size());
            // An existing child in previous guides deeper splits. Otherwise the new node refers to
            // itself and splits further on its own quarter sums.
            if (other.children[i] != 0)
                stack.push_back({index, other.children[i], e.other_tree, e.depth + 1});
            else
                stack.push_back({index, index, this, e.depth + 1});
            m_nodes[e.node].children[i] = index;
            d_tree_node_t child;
            // Each child quadrant gets a quarter of the parent quadrant's energy, which later
            // splits of this node read; the loop at the end zeroes it with all other sums.
            child.sums.fill(other.sums[i] / 4.0f);
            m_nodes.push_back(child);
            // Stops once a push takes the count past max_nodes, leaving the remaining quadrants
            // unsplit.
            if (m_nodes.size() > max_nodes) {
                stack.clear();
                break;
            }
        }
    }

    for (auto& node : m_nodes)
        node.sums.fill(0.0f);
}

float d_tree_t::pdf(math::vec2f p) const
{
    if (!(statistical_weight() != 0.0f && mean() > 0.0f))
        return 1.0f;
    float density = 1.0f;
    std::uint16_t node = 0;
    for (;;) {
        const d_tree_node_t& n = m_nodes[node];
        const int i = d_tree_node_t::quadrant(p);
        if (!(n.sums[i] > 0.0f))
            return 0.0f;
        // Each level multiplies by 4 times the quadrant's share, since the quadrant covers ¼ of
        // the cell. Root sums {3, 1, 0, 0} with p in leaf quadrant 0 give 4 · 3/4 = 3.
        density *= 4.0f * n.sums[i] / n.total();
        if (n.children[i] == 0)
            return density;
        node = n.children[i];
    }
}

math::vec2f d_tree_t::sample(i_sampler_t& sampler) const
{
    math::vec2f origin(0.0f, 0.0f);
    float scale = 1.0f;
    std::uint16_t node = 0;
    for (;;) {
        const auto& s = m_nodes[node].sums;
        const float total = s[0] + s[1] + s[2] + s[3];
        if (!(total > 0.0f))
            return origin + sampler.get_2d() * scale;

        float x = sampler.get_1d();
        // Picks the u half first, by the weight of quadrants 0 and 2 (u < ½) against 1 and 3. It
        // then reuses the rescaled x to pick the v half within that column.
        const float left = (s[0] + s[2]) / total;
        int i = 0;
        float lower;
        if (x < left) {
            x /= left;
            lower = s[0] / (s[0] + s[2]);
        } else {
            x = (x - left) / (1.0f - left);
            lower = s[1] / (s[1] + s[3]);
            i |= 1;
        }
        if (!(x < lower))
            i |= 2;

        const math::vec2f offset(0.5f * float(i & 1), 0.5f * float(i >> 1));
        origin += offset * scale;
        scale *= 0.5f;
        const std::uint16_t child = m_nodes[node].children[i];
        if (child == 0)
            return origin + sampler.get_2d() * scale;
        node = child;
    }
}

float d_tree_t::sum() const { return atomic_load(m_sum); }

float d_tree_t::statistical_weight() const { return atomic_load(m_statistical_weight); }

float d_tree_t::mean() const
{
    const float weight = statistical_weight();
    return weight != 0.0f ? sum() * math::inv_four_pi / weight : 0.0f;
}

} // namespace VORTA_NS::path_guiding
