#pragma once

// A directional quadtree over the canonical unit square (see canonical_map.h): each node
// holds the energy of its four quadrants and the indices of the child nodes that refine
// them. Quadrant i = (u ≥ ½) + 2·(v ≥ ½) covers [½·(i & 1), +½) × [½·(i >> 1), +½).
//
// Recording (record_irradiance) is lock-free and may run on many workers at once; the
// node structure changes only in reset, never concurrently with recording.

#include "vorta_ns.h"

#include "base/i_sampler.h"
#include "math/vec.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VORTA_NS::path_guiding {

struct d_tree_node_t {
    std::array<float, 4> sums{};             // energy of the four quadrants (atomic adds)
    std::array<std::uint16_t, 4> children{}; // 0: the quadrant is a leaf

    // The quadrant of p, with p rescaled into that quadrant's square.
    static int quadrant(math::vec2f& p);
    float total() const { return sums[0] + sums[1] + sums[2] + sums[3]; }
};

class d_tree_t {
public:
    // Node indices are 16-bit: a reset stops adding nodes past this count.
    static constexpr std::size_t max_nodes = 65535;

    d_tree_t() : m_nodes(1) {}
    // Copies read the energies atomically, so that a snapshot may be taken while workers
    // record into the source; the node structure must not change meanwhile.
    d_tree_t(const d_tree_t& o);
    d_tree_t& operator=(const d_tree_t& o);
    d_tree_t(d_tree_t&&) noexcept = default;
    d_tree_t& operator=(d_tree_t&&) noexcept = default;

    // Depth of the leaf cell containing p (the root alone is depth 1).
    int depth_at(math::vec2f p) const;
    // Box-filtered splat of irradiance·weight over the leaf-cell-sized box around p;
    // the weight counts even when the irradiance is not positive.
    void record_irradiance(math::vec2f p, float irradiance, float weight);
    // Interior quadrant sums become the sums of their children; `sum` the root's total.
    void build();
    // A refined, empty topology from `previous`: quadrants holding more than `threshold`
    // of its energy are split, down to depth `new_max_depth`.
    void reset(const d_tree_t& previous, int new_max_depth, float threshold);

    // Density over the unit square; 1 (uniform) for an empty or degenerate tree.
    float pdf(math::vec2f p) const;
    // A point of the unit square drawn in proportion to the quadrant energies.
    math::vec2f sample(i_sampler_t& sampler) const;
    // Mean radiance: sum / (4π · statistical weight), 0 without weight.
    float mean() const;

    float sum() const;
    float statistical_weight() const;
    int max_depth() const { return m_max_depth; }
    std::size_t node_count() const { return m_nodes.size(); }
    const std::vector<d_tree_node_t>& nodes() const { return m_nodes; }

    // Halving of a copy's weight when its spatial leaf is split.
    void scale_statistical_weight(float factor) { m_statistical_weight *= factor; }

private:
    void splat(std::uint16_t node, math::vec2f origin, float size, math::vec2f lo, math::vec2f hi, float value);
    float build_node(std::uint16_t node);

    std::vector<d_tree_node_t> m_nodes;
    float m_sum = 0;
    float m_statistical_weight = 0;
    int m_max_depth = 0;
};

} // namespace VORTA_NS::path_guiding
