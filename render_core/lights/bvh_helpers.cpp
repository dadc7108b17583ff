/*
 * Leaf emission, bucket arithmetic and TBB reduction bodies for the light BVH builder. emit_leaves
 * reserves lane groups in the shared leaf order and encodes them as a child reference. bucket_of
 * maps a centroid to one of 12 buckets per axis. Each reduction body's split constructor starts an
 * empty accumulator over the same inputs, and join folds a neighbour's partial result in.
 */
#include "lights/bvh_helpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace VORTA_NS {

using simd::float4;

std::uint32_t emit_leaves(const light_trail_t& trail, std::span<const std::uint32_t> lights,
                          std::span<light_placement_t> placements, leaf_order_t& leaf_order)
{
    const std::size_t n = lights.size();
    // Example: 9 lights make 3 groups, 12 lanes, and the last 3 lanes stay empty_lane. The
    // 15-group limit is 60 lights.
    const std::size_t groups = (n + 3) / 4;
    if (groups > max_groups_per_leaf)
        throw std::length_error("light BVH leaf holds more than 60 lights");

    std::size_t start;
    if (groups > 0) {
        const auto first = leaf_order.grow_by(4 * groups, empty_lane);
        start = std::size_t(first - leaf_order.begin());
    } else {
        start = leaf_order.size();
    }
    // This check runs after the reservation, so a throw here leaves the reserved lanes in the
    // order as empty_lane.
    if (start / 4 > max_leaf_group)
        throw std::length_error("light BVH has more leaf groups than a child reference can name");

    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t light = lights[i];
        placements[light] = {trail, std::uint32_t(i)};
        leaf_order[start + i] = light;
    }
    return make_leaf_reference(std::uint32_t(start / 4), std::uint32_t(groups));
}

void reset_buckets(bucket_set_t& buckets) noexcept { buckets.fill(emission_info_t{}); }

void join_buckets(bucket_set_t& a, const bucket_set_t& b) noexcept
{
    for (std::size_t k = 0; k < a.size(); ++k)
        a[k].merge(b[k]);
}

// The 1e-9 keeps the scale finite when every centroid shares one coordinate. The extent is then 0,
// the scale is 1e9, and every centroid lands in bucket 0.
float4 bucket_scale(const float4& extent) noexcept { return float4(1.0f) / (extent + float4(1e-9f)); }

int bucket_of(const float4& c, const float4& lower, const float4& scale, int axis) noexcept
{
    // Example: lower 0 and extent 6 give a scale of about 1/6. c = 2.5 maps to 2.5 · 12 / 6 = 5,
    // bucket 5. c = 6 maps to 12, which is clamped to 11.
    const float x = (c[axis] - lower[axis]) * float(buckets_per_axis) * scale[axis];
    if (!(x > 0))
        return 0; // negative, zero or NaN
    return int(std::min(std::trunc(x), float(buckets_per_axis - 1)));
}

parallel_fill_buckets_obj_t::parallel_fill_buckets_obj_t(const emission_info_t* infos_, const std::uint32_t* indices_,
                                                         const float4& lower_, const float4& scale_,
                                                         std::uint32_t* codes_) noexcept
    : infos(infos_), indices(indices_), lower(lower_), scale(scale_), codes(codes_)
{
    reset_buckets(buckets);
}

// The delegated constructor resets the buckets, and the boxes start empty, so a split body counts
// only its own subranges.
parallel_fill_buckets_obj_t::parallel_fill_buckets_obj_t(const parallel_fill_buckets_obj_t& other, tbb::split) noexcept
    : parallel_fill_buckets_obj_t(other.infos, other.indices, other.lower, other.scale, other.codes)
{
}

void parallel_fill_buckets_obj_t::operator()(const tbb::blocked_range<std::size_t>& range) noexcept
{
    // The lights of a range lie scattered over the records: ask for them a few ahead.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
        if (i + ahead < range.end()) {
            // Both the first and the last byte are fetched, so a record that straddles two cache
            // lines arrives whole.
            const char* next = reinterpret_cast<const char*>(infos + indices[i + ahead]);
            _mm_prefetch(next, _MM_HINT_T0);
            _mm_prefetch(next + sizeof(emission_info_t) - 1, _MM_HINT_T0);
        }
        const emission_info_t& e = infos[indices[i]];
        const float4 c = centroid(e);
        const std::uint32_t code = bucket_code(c, lower, scale);
        // codes is indexed by position in the range, not by light index, to match the order the
        // partition walks.
        if (codes)
            codes[i] = code;
        // Each light is counted once per axis, in that axis's own block of 12 buckets.
        for (int axis = 0; axis < 3; ++axis) {
            const std::size_t k = std::size_t(axis * buckets_per_axis + bucket_on(code, axis));
            buckets[k].merge(e);
            boxes[k].add(c);
        }
    }
}

void parallel_fill_buckets_obj_t::join(const parallel_fill_buckets_obj_t& other) noexcept
{
    join_buckets(buckets, other.buckets);
    for (std::size_t k = 0; k < boxes.size(); ++k)
        boxes[k].join(other.boxes[k]);
}

parallel_merge_obj_t::parallel_merge_obj_t(const emission_info_t* infos_, const std::uint32_t* indices_) noexcept
    : infos(infos_), indices(indices_)
{
}

parallel_merge_obj_t::parallel_merge_obj_t(const parallel_merge_obj_t& other, tbb::split) noexcept
    : parallel_merge_obj_t(other.infos, other.indices)
{
}

void parallel_merge_obj_t::operator()(const tbb::blocked_range<std::size_t>& range) noexcept
{
    // summary starts as a default emission_info_t, so an empty range leaves it unchanged.
    for (std::size_t i = range.begin(); i != range.end(); ++i)
        summary.merge(infos[indices[i]]);
}

void parallel_merge_obj_t::join(const parallel_merge_obj_t& other) noexcept { summary.merge(other.summary); }

} // namespace VORTA_NS
