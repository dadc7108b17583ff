#pragma once

// The light BVH's builder: splits emitter ranges with the surface area orientation
// heuristic (SAOH) over 12 buckets per axis, two binary splits per four-wide node, and
// builds large subtrees as parallel tasks. It keeps no state between calls.

#include "vorta_ns.h"

#include "lights/light_bvh.h"
#include "sys/aligned.h"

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

    // The split search's working store: the bucket code of each position of the index
    // array (written by the bucket fill, read by the partition that follows), and whether
    // no centroid has a NaN x, y or z, so that the box of a set of centroids is the same
    // whatever the order in which they are taken.
    struct scratch_t {
        sys::aligned_vector<std::uint32_t> codes;
        bool ordered_centroids;

        explicit scratch_t(std::span<const emission_info_t> infos);
    };

    // What every subtree build shares: the records, the permuted index array (each subtree
    // owns one contiguous range of it and of the scratch), the output stores. The indices
    // name records; `ids`, when not null, gives the emitter of each record (a subtree may
    // work on its own copy of its records, see build), else record i is emitter i.
    // `records` counts the records that the indices may name; `gather_threshold` is the
    // fewest emitters of a subtree that copies its records.
    struct context_t {
        const emission_info_t* infos;
        std::uint32_t* indices;
        node_store_t& nodes;
        std::span<light_placement_t> trails;
        leaf_order_t& slots;
        scratch_t& scratch;
        const std::uint32_t* ids = nullptr;
        std::size_t records = 0;
        std::size_t gather_threshold = 4096;
    };

    // One side of a split: the summary of its emitters and the box of their centroids.
    struct side_t {
        emission_info_t summary;
        centroid_box_t box;
    };

    // Builds the subtree over indices [first, last), whose centroids lie in `box`, reached
    // by `trail` and returns its child reference; `summary`, when not null, receives the
    // range's summary. A large subtree whose records lie scattered among many more first
    // copies them, in range order, to a block of its own, so that its passes read memory
    // in order; the tree is the same either way.
    static std::uint32_t build(const context_t& ctx, const light_trail_t& trail, std::size_t first, std::size_t last,
                               const centroid_box_t& box, emission_info_t* summary);

    // build's work below the leaf test: one node and its children.
    static std::uint32_t build_node(const context_t& ctx, const light_trail_t& trail, std::size_t first,
                                    std::size_t last, const centroid_box_t& box, emission_info_t* summary);

    // The box of the centroids of indices [first, last).
    static centroid_box_t box_of(const context_t& ctx, std::size_t first, std::size_t last);

    // Splits [first, last) into four ranges [bounds[i], bounds[i+1]) with their sides.
    // `median` forces splits at the middle (used where the depth budget runs short).
    static void split_node(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                           const centroid_box_t& box, emission_info_t* summary, side_t children[4],
                           std::size_t bounds[5]);

    // Splits [first, last) in two, reordering it so that the left part comes first; returns
    // the first position of the right part.
    static std::size_t partition(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                                 const centroid_box_t& box, side_t& left, side_t& right);
};

} // namespace VORTA_NS
