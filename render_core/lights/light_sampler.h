#pragma once

// The published, immutable light BVH with its leaf records: chooses an emitter (or the
// environment) at a shading point in proportion to an importance estimate, and recomputes
// the probability of any given choice.
//
// Selection runs in three stages: a short candidate list at the top of the tree (the root,
// or its four children when the point lies near the root's box), a proportional choice
// among the environment and the candidates, and a descent to one leaf lane that reuses the
// one random number, rescaled to [0, 1) within the chosen slice at every level. pdf replays
// the same arithmetic along the emitter's trail, so sample and pdf agree bit for bit.
//
// Queries are read-only and allocate nothing on the heap: scratch comes from the caller's
// pool or the stack. Any number of threads may query one sampler concurrently.

#include "vorta_ns.h"

#include "lights/light_bvh.h"
#include "lights/light_bvh_leaf.h"
#include "lights/light_bvh_node.h"
#include "sys/memory_pool.h"

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace VORTA_NS {

struct light_candidate_t {
    float importance;
    std::uint32_t ref; // child reference
};

using light_candidate_vector = std::vector<light_candidate_t, sys::pool_allocator<light_candidate_t>>;

// The candidate whose subtree holds a given emitter: its position in the candidate list
// (-1: none) and its trail.
struct located_candidate_t {
    std::int32_t index = -1;
    light_trail_t trail;
};

template <class Bvh, class Leaf>
struct light_sampler {
    using node_type = std::remove_cvref_t<decltype(std::declval<Bvh>().nodes[0])>;

    std::shared_ptr<const Bvh> tree;
    const std::vector<node_type>* nodes = nullptr;
    const light_trail_table_t* trails = nullptr;
    std::uint32_t root = make_leaf_reference(0, 0);
    emission_info_t root_info;
    std::vector<Leaf> leaves;

    light_sampler(std::shared_ptr<const Bvh> tree_, std::vector<Leaf> leaves_);

    // Chooses an emitter index (-1: the environment of weight `environment_weight`) with the
    // random number u in [0, 1). `valid` is false when nothing could be chosen; otherwise
    // `probability` is the probability of the choice.
    void sample(sys::sample_pool& pool, const simd::float4& position, const simd::float4& normal, float u,
                std::int32_t flags, float environment_weight, std::int32_t& index, float& probability,
                bool& valid) const;

    // The probability that sample returns `index` (-1: the environment) for the same
    // position, normal, flags and environment weight.
    void pdf(sys::sample_pool& pool, const simd::float4& position, const simd::float4& normal, std::int32_t flags,
             float environment_weight, std::int32_t index, float& probability) const;

    // Appends the candidate list and adds its importances to `total`.
    void collect_candidates(sys::sample_pool& pool, const simd::float4& position, const simd::float4& normal,
                            std::int32_t flags, light_candidate_vector& candidates, float& total) const;

    // collect_candidates, also reporting the candidate on the path of `trail`.
    void locate_candidate(sys::sample_pool& pool, const simd::float4& position, const simd::float4& normal,
                          std::int32_t flags, const light_trail_t& trail, light_candidate_vector& candidates,
                          float& total, located_candidate_t& located) const;

    // Number of emitters the tree was built over.
    std::size_t emitter_count() const noexcept { return trails ? trails->size() : 0; }

private:
    template <class Visit>
    void walk_candidates(const shading_point_t& sp, const simd::float4& position, light_candidate_vector& candidates,
                         float& total, Visit&& visit) const;
    float leaf_range_importance(std::uint32_t ref, const shading_point_t& sp, float* lanes) const noexcept;
};

using light_sampler_t = light_sampler<light_bvh_t, light_bvh_leaf_t>;

// The whole emitter step of a scene update: clustering summaries from the records, the
// tree, the leaf records and the sampler over them.
std::shared_ptr<const light_sampler_t> make_light_sampler(std::span<const emitter_record_t> records);

} // namespace VORTA_NS
