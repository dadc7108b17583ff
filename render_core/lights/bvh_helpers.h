#pragma once

// The building blocks of the light BVH's builder: leaf runs, child references, centroid
// boxes, the split buckets and their parallel fill, the parallel summary fold, and the copy
// of nodes out of the builder's concurrent store.

#include "vorta_ns.h"

#include "lights/bit_trail.h"
#include "lights/emission_info.h"

#include <tbb/blocked_range.h>
#include <tbb/concurrent_vector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace VORTA_NS {

// Where a light ended up: the trail of its leaf and its position in the leaf's run.
using light_placement_t = std::pair<light_trail_t, std::uint32_t>;

// Light indices in leaf order, four per group; empty_lane marks an unused lane.
using leaf_order_t = tbb::concurrent_vector<std::uint32_t>;
constexpr std::uint32_t empty_lane = 0xFFFFFFFFu;

// ---- child references -----------------------------------------------------------------
// Bit 31 set: a leaf run, its first 4-light group in bits 4..30 and its group count in
// bits 0..3. Bit 31 clear: the index of an inner node.
constexpr std::uint32_t leaf_flag = 0x80000000u;
constexpr std::uint32_t max_leaf_group = 0x7FFFFFFu;
constexpr std::uint32_t max_groups_per_leaf = 15;

constexpr bool is_leaf(std::uint32_t child) noexcept { return (child & leaf_flag) != 0; }
constexpr std::uint32_t leaf_first_group(std::uint32_t child) noexcept { return (child >> 4) & max_leaf_group; }
constexpr std::uint32_t leaf_group_count(std::uint32_t child) noexcept { return child & 0xFu; }
constexpr std::uint32_t make_leaf_reference(std::uint32_t first_group, std::uint32_t groups) noexcept
{
    return leaf_flag | ((first_group & max_leaf_group) << 4) | (groups & 0xFu);
}

// Whether child i (0..3) of a node is a leaf run; Node holds its references in `child`.
template <class Node>
bool is_leaf(const Node& node, int i) noexcept
{
    return is_leaf(std::uint32_t(node.child[i]));
}

// Writes the lights of one leaf as ⌈n/4⌉ groups at the end of the leaf order (one atomic
// reservation; unused lanes get empty_lane), records each light's placement (trail, i)
// and returns the leaf's child reference. An empty range reserves nothing and names group
// size/4 with count 0. Safe to call concurrently on disjoint ranges. Throws
// std::length_error for a run of more than 60 lights or a first group beyond 2^27 - 1.
std::uint32_t emit_leaves(const light_trail_t& trail, std::span<const std::uint32_t> lights,
                          std::span<light_placement_t> placements, leaf_order_t& leaf_order);

// ---- buckets --------------------------------------------------------------------------
// The binned split search's accumulators: 12 buckets on each of the axes x, y, z.
constexpr int buckets_per_axis = 12;
using bucket_set_t = std::array<emission_info_t, 3 * buckets_per_axis>;

void reset_buckets(bucket_set_t& buckets) noexcept;

// a := a ∪ b, bucket by bucket.
void join_buckets(bucket_set_t& a, const bucket_set_t& b) noexcept;

inline simd::float4 centroid(const emission_info_t& e) noexcept
{
    return (e.bounds_min + e.bounds_max) * simd::float4(0.5f);
}

// The box of a set of centroids; the default box is empty.
struct centroid_box_t {
    simd::float4 lower{simd::float4(std::numeric_limits<float>::infinity())};
    simd::float4 upper{simd::float4(-std::numeric_limits<float>::infinity())};

    void add(const simd::float4& c) noexcept
    {
        lower = simd::min(lower, c);
        upper = simd::max(upper, c);
    }
    void join(const centroid_box_t& o) noexcept
    {
        lower = simd::min(lower, o.lower);
        upper = simd::max(upper, o.upper);
    }
};

// The bucket of a centroid on an axis: trunc((c - lower)·12·scale) kept to [0, 11], NaN to
// 0, with scale = 1 / (extent + 1e-9) per axis. Filling and partitioning both use it.
simd::float4 bucket_scale(const simd::float4& extent) noexcept;
int bucket_of(const simd::float4& c, const simd::float4& lower, const simd::float4& scale, int axis) noexcept;

// The buckets of a centroid on x, y and z at once, in bytes 0, 1 and 2 of the code: the
// same numbers as bucket_of, lane by lane.
inline std::uint32_t bucket_code(const simd::float4& c, const simd::float4& lower, const simd::float4& scale) noexcept
{
    const simd::float4 x = (c - lower) * simd::float4(float(buckets_per_axis)) * scale;
    const simd::float4 kept = simd::min(x, simd::float4(float(buckets_per_axis - 1))); // NaN gives 11, masked below
    const __m128i b = simd::as_int(simd::as_float(simd::to_int_trunc(kept)) & (x > simd::float4(0.0f)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b, b), _mm_setzero_si128());
    return std::uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
}
constexpr int bucket_on(std::uint32_t code, int axis) noexcept { return int((code >> (8 * axis)) & 0xFFu); }

// Reduction body: merges every light of its subranges into its bucket on each axis, and
// its centroid into the bucket's centroid box. With `codes` it records the bucket code of
// each position i of the range in codes[i], for the partition that follows.
struct parallel_fill_buckets_obj_t {
    const emission_info_t* infos;
    const std::uint32_t* indices;
    simd::float4 lower, scale;
    std::uint32_t* codes = nullptr;
    bucket_set_t buckets;
    std::array<centroid_box_t, 3 * buckets_per_axis> boxes;

    parallel_fill_buckets_obj_t(const emission_info_t* infos_, const std::uint32_t* indices_,
                                const simd::float4& lower_, const simd::float4& scale_,
                                std::uint32_t* codes_ = nullptr) noexcept;
    parallel_fill_buckets_obj_t(const parallel_fill_buckets_obj_t& other, tbb::split) noexcept;
    void operator()(const tbb::blocked_range<std::size_t>& range) noexcept;
    void join(const parallel_fill_buckets_obj_t& other) noexcept;
};

// Reduction body: folds the lights of its subranges, in order, into one summary.
struct parallel_merge_obj_t {
    const emission_info_t* infos;
    const std::uint32_t* indices;
    emission_info_t summary;

    parallel_merge_obj_t(const emission_info_t* infos_, const std::uint32_t* indices_) noexcept;
    parallel_merge_obj_t(const parallel_merge_obj_t& other, tbb::split) noexcept;
    void operator()(const tbb::blocked_range<std::size_t>& range) noexcept;
    void join(const parallel_merge_obj_t& other) noexcept;
};

// ---- node copy ------------------------------------------------------------------------
// Copies nodes [begin, end) of the builder's store to destination[i - base]; the body of a
// parallel loop over disjoint ranges.
template <class Node>
void flatten_nodes(std::size_t begin, std::size_t end, const tbb::concurrent_vector<Node>& store, Node* destination,
                   std::size_t base)
{
    for (std::size_t i = begin; i < end; ++i)
        destination[i - base] = store[i];
}

} // namespace VORTA_NS
