#pragma once

// The directional distribution of one SD-tree leaf: the quadtree that paths sample from
// during an iteration (`sampling`), the one they record into (`building`), and the learned
// probability of sampling the BSDF instead of the quadtree.

#include "vorta_ns.h"

#include "guiding/adam_optimizer.h"
#include "guiding/d_tree.h"
#include "guiding/d_tree_record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace VORTA_NS::path_guiding {

enum class directional_filter_t { box };

class d_tree_wrapper_t {
public:
    d_tree_wrapper_t() = default;
    // Copies everything but the spin lock, which starts free. The source's optimiser is
    // copied under its lock, so that a snapshot may be taken while workers train it.
    d_tree_wrapper_t(const d_tree_wrapper_t& o);
    d_tree_wrapper_t& operator=(const d_tree_wrapper_t& o);

    // Records radiance (unless delta) and, for loss 1 or 2, trains the sampling fraction
    // with that power of the estimator ratio. Only the box filter exists.
    void record(const d_tree_record_t& r, directional_filter_t filter, int loss);
    void record_irradiance(math::vec2f p, float irradiance, float weight)
    {
        building.record_irradiance(p, irradiance, weight);
    }
    // End of an iteration: the building tree becomes the sampling tree ...
    void build();
    // Back to a fresh wrapper (one-node trees, θ = 0), releasing the trees' memory.
    void clear();
    // ... and the building tree gets a refined, empty topology.
    void reset(int max_depth, float threshold) { building.reset(sampling, max_depth, threshold); }

    // Solid-angle density of the sampling tree (uniform 1/(4π) while it is empty).
    float pdf(const math::vec3f& direction) const;
    math::vec2f sample(i_sampler_t& sampler) const { return sampling.sample(sampler); }

    float sampling_fraction() const;
    void optimize_sampling_fraction(const d_tree_record_t& r, float power);

    float mean() const { return sampling.mean(); }
    float sum() const { return sampling.sum(); }
    float statistical_weight() const { return sampling.statistical_weight(); }
    std::size_t approximate_memory() const { return (building.node_count() + sampling.node_count()) * 24 + 80; }

    // Paths read `sampling` at every vertex while other paths record into `building` (its
    // weight at every record) and train the optimiser: each sits on cache lines of its own,
    // so that those writes do not stall the readers of `sampling`.
    alignas(64) d_tree_t building;
    alignas(64) d_tree_t sampling;
    alignas(64) adam_optimizer_t optimizer;

private:
    // Guards the optimiser's updates (and copies of it); held for one update only.
    void acquire() const;
    void release() const;
    adam_optimizer_t optimizer_snapshot() const;

    mutable std::atomic<std::uint32_t> m_lock{0};
};

} // namespace VORTA_NS::path_guiding
