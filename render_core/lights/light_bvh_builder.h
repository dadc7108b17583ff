#pragma once

// The light BVH's builder: splits emitter ranges with the surface area orientation
// heuristic (SAOH) over 12 buckets per axis, two binary splits per four-wide node, and
// builds large subtrees as parallel tasks. It keeps no state between calls.

#include "vorta_ns.h"

#include "lights/light_bvh.h"

#include <tbb/cache_aligned_allocator.h>
#include <tbb/concurrent_vector.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace VORTA_NS {

template <class Node, class Leaf>
class bvh_builder {
public:
    using node_store_t = tbb::concurrent_vector<Node, tbb::cache_aligned_allocator<Node>>;

    // What every subtree build shares: the input, the permuted index array (each subtree
    // owns one contiguous range of it) and the output stores.
    struct context_t {
        const emission_info_t* infos;
        std::uint32_t* indices;
        node_store_t& nodes;
        std::span<light_placement_t> trails;
        leaf_order_t& slots;
    };

    // Builds the subtree over indices [first, last) reached by `trail` and returns its child
    // reference; `summary`, when not null, receives the range's summary.
    static std::uint32_t build(const context_t& ctx, const light_trail_t& trail, std::size_t first, std::size_t last,
                               emission_info_t* summary);

    // Splits [first, last) into four ranges [bounds[i], bounds[i+1]) with their summaries.
    // `median` forces splits at the middle (used where the depth budget runs short).
    static void split_node(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                           emission_info_t* summary, emission_info_t children[4], std::size_t bounds[5]);

    // Splits [first, last) in two, reordering it so that the left part comes first; returns
    // the first position of the right part.
    static std::size_t partition(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                                 emission_info_t& left, emission_info_t& right);
};

} // namespace VORTA_NS
