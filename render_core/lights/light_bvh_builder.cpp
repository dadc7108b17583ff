#include "lights/light_bvh_builder.h"

#include "lights/light_bvh_leaf.h"
#include "math/constants.h"
#include "sys/aligned.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <execution>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace VORTA_NS {

using simd::float4;

namespace {

constexpr std::size_t parallel_threshold = 2000;  // emitters per range for parallel passes
constexpr std::size_t task_threshold = 32;        // emitters per node for parallel children

// ---- SAOH cost ---------------------------------------------------------------------------

float surface_area(const emission_info_t& s) noexcept
{
    const float4 d = s.bounds_max - s.bounds_min;
    return 2.0f * ((d.z() + d.y()) * d.x() + d.z() * d.y());
}

// The solid-angle measure of the orientation cone widened by the emission spread.
float orientation_measure(const emission_info_t& s) noexcept
{
    const float theta_o = s.theta_o;
    const float theta_w = std::min(theta_o + s.theta_e, math::pi);
    const float sin_o = std::sin(theta_o), cos_o = std::cos(theta_o);
    return 2.0f * math::pi * (1.0f - cos_o) +
           0.5f * math::pi * (2.0f * theta_w * sin_o - std::cos(theta_o - 2.0f * theta_w) - 2.0f * theta_o * sin_o + cos_o);
}

float cost(const emission_info_t& s) noexcept { return orientation_measure(s) * surface_area(s) * s.power; }

// ---- centroid bounds and folds ---------------------------------------------------------

struct centroid_bounds_t {
    float4 lower{float4(std::numeric_limits<float>::infinity())};
    float4 upper{float4(-std::numeric_limits<float>::infinity())};

    void add(const float4& c) noexcept
    {
        lower = simd::min(lower, c);
        upper = simd::max(upper, c);
    }
    void join(const centroid_bounds_t& o) noexcept
    {
        lower = simd::min(lower, o.lower);
        upper = simd::max(upper, o.upper);
    }
};

struct parallel_centroid_bbox_obj_t {
    const emission_info_t* infos;
    const std::uint32_t* indices;
    centroid_bounds_t bounds;

    parallel_centroid_bbox_obj_t(const emission_info_t* i, const std::uint32_t* x) noexcept : infos(i), indices(x) {}
    parallel_centroid_bbox_obj_t(const parallel_centroid_bbox_obj_t& o, tbb::split) noexcept
        : infos(o.infos), indices(o.indices)
    {
    }
    void operator()(const tbb::blocked_range<std::size_t>& r) noexcept
    {
        for (std::size_t i = r.begin(); i != r.end(); ++i)
            bounds.add(centroid(infos[indices[i]]));
    }
    void join(const parallel_centroid_bbox_obj_t& o) noexcept { bounds.join(o.bounds); }
};

template <class Body>
void reduce(std::size_t first, std::size_t last, Body& body)
{
    tbb::task_group_context context;
    tbb::parallel_reduce(tbb::blocked_range<std::size_t>(first, last, 1), body, tbb::auto_partitioner(), context);
}

centroid_bounds_t centroid_bounds(const emission_info_t* infos, const std::uint32_t* indices, std::size_t first,
                                  std::size_t last)
{
    parallel_centroid_bbox_obj_t body(infos, indices);
    if (last - first < parallel_threshold)
        body({first, last});
    else
        reduce(first, last, body);
    return body.bounds;
}

// The summary of [first, last), merged in range order.
emission_info_t fold(const emission_info_t* infos, const std::uint32_t* indices, std::size_t first, std::size_t last)
{
    parallel_merge_obj_t body(infos, indices);
    if (last - first < parallel_threshold)
        body({first, last});
    else
        reduce(first, last, body);
    return body.summary;
}

int largest_axis(const float4& e) noexcept
{
    int axis = 0;
    if (e.y() > e[axis])
        axis = 1;
    if (e.z() > e[axis])
        axis = 2;
    return axis;
}

// ---- the binned SAOH split ---------------------------------------------------------------

struct binned_split_t {
    int axis = 0;
    int k = 0;  // buckets 0..k go left
    emission_info_t left, right;
};

binned_split_t best_binned_split(const bucket_set_t& buckets)
{
    binned_split_t best;
    float best_score = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        const emission_info_t* b = &buckets[std::size_t(axis * buckets_per_axis)];
        emission_info_t prefix[buckets_per_axis - 1], suffix[buckets_per_axis - 1];
        prefix[0] = b[0];
        suffix[0] = b[buckets_per_axis - 1];
        for (int k = 1; k < buckets_per_axis - 1; ++k) {
            prefix[k] = merge(prefix[k - 1], b[k]);
            suffix[k] = merge(suffix[k - 1], b[buckets_per_axis - 1 - k]);
        }
        const emission_info_t parent = merge(prefix[buckets_per_axis - 2], suffix[0]);
        const float4 d = parent.bounds_max - parent.bounds_min;
        const float aspect = std::max({d.x(), d.y(), d.z()}) / (d[axis] + 1e-9f);
        const float normaliser = simd::rcp(orientation_measure(parent) * surface_area(parent));
        if (axis == 0) {
            best.left = prefix[0];
            best.right = suffix[buckets_per_axis - 2];
        }
        for (int k = 0; k < buckets_per_axis - 1; ++k) {
            const float score = (cost(prefix[k]) + cost(suffix[buckets_per_axis - 2 - k])) * aspect * normaliser;
            if (score < best_score) {  // strictly smaller: earlier axes and smaller k win ties; NaN never wins
                best_score = score;
                best.axis = axis;
                best.k = k;
                best.left = prefix[k];
                best.right = suffix[buckets_per_axis - 2 - k];
            }
        }
    }
    return best;
}

bucket_set_t fill_buckets(const emission_info_t* infos, const std::uint32_t* indices, std::size_t first,
                          std::size_t last, const float4& lower, const float4& scale)
{
    parallel_fill_buckets_obj_t body(infos, indices, lower, scale);
    if (last - first < parallel_threshold)
        body({first, last});
    else
        reduce(first, last, body);
    return body.buckets;
}

template <class It, class Pred>
It partition_range(It first, It last, Pred pred)
{
    if (std::size_t(last - first) < parallel_threshold)
        return std::partition(first, last, pred);
    It mid;
    tbb::this_task_arena::isolate([&] { mid = std::partition(std::execution::par, first, last, pred); });
    return mid;
}

// Stable insertion sort of a short range by centroid coordinate.
void sort_by_axis(const emission_info_t* infos, std::uint32_t* first, std::uint32_t* last, int axis) noexcept
{
    for (std::uint32_t* i = first + 1; i < last; ++i) {
        const std::uint32_t v = *i;
        const float key = centroid(infos[v])[axis];
        std::uint32_t* j = i;
        for (; j > first && centroid(infos[*(j - 1)])[axis] > key; --j)
            *j = *(j - 1);
        *j = v;
    }
}

// A split that always makes progress: the median of the range along the centroids' largest
// extent (nothing is reordered when the centroids coincide).
std::size_t median_split(const emission_info_t* infos, std::uint32_t* indices, std::size_t first, std::size_t last,
                         const float4& extent, bool reorder, emission_info_t& left, emission_info_t& right)
{
    const std::size_t mid = first + (last - first) / 2;
    if (reorder && last - first > 2) {
        const int axis = largest_axis(extent);
        std::nth_element(indices + first, indices + mid, indices + last, [&](std::uint32_t a, std::uint32_t b) {
            return centroid(infos[a])[axis] < centroid(infos[b])[axis];
        });
    }
    left = fold(infos, indices, first, mid);
    right = fold(infos, indices, mid, last);
    return mid;
}

// The depth budget. A subtree at `steps` below the root is always finished within the
// recorded trail when it holds at most 4^(29 - steps) emitters and splits at the median
// (every median split quarters the range, a leaf takes four). The SAOH split gives no such
// guarantee, so it is used only when even an unbalanced child stays within its budget.
bool must_split_at_median(std::size_t count, int steps) noexcept
{
    const int exponent = 2 * (light_bvh_max_depth - steps);  // 4^(28 - steps): the child's budget
    return exponent < 64 && count > (std::uint64_t(1) << exponent);
}

} // namespace

template <class Node, class Leaf>
std::size_t bvh_builder<Node, Leaf>::partition(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                                               emission_info_t& left, emission_info_t& right)
{
    const std::size_t c = last - first;
    const emission_info_t* infos = ctx.infos;
    std::uint32_t* indices = ctx.indices;
    if (c == 0) {
        left = right = emission_info_t{};
        return first;
    }

    const centroid_bounds_t cb = centroid_bounds(infos, indices, first, last);
    const float4 extent = cb.upper - cb.lower;
    const float max_extent = std::max({extent.x(), extent.y(), extent.z()});

    if (max_extent < 1e-9f || !(max_extent == max_extent))  // coincident centroids
        return median_split(infos, indices, first, last, extent, false, left, right);
    if (median)
        return median_split(infos, indices, first, last, extent, true, left, right);

    if (c <= 8) {
        const std::size_t mid = first + c / 2;
        sort_by_axis(infos, indices + first, indices + last, largest_axis(extent));
        left = fold(infos, indices, first, mid);
        right = fold(infos, indices, mid, last);
        return mid;
    }

    const float4 scale = bucket_scale(extent);
    const bucket_set_t buckets = fill_buckets(infos, indices, first, last, cb.lower, scale);
    const binned_split_t split = best_binned_split(buckets);
    const float4 lower = cb.lower;
    std::uint32_t* mid = partition_range(indices + first, indices + last, [&](std::uint32_t e) {
        return bucket_of(centroid(infos[e]), lower, scale, split.axis) <= split.k;
    });
    const std::size_t m = std::size_t(mid - indices);
    if (m == first || m == last)  // no score was finite and everything fell on one side
        return median_split(infos, indices, first, last, extent, true, left, right);
    left = split.left;
    right = split.right;
    return m;
}

template <class Node, class Leaf>
void bvh_builder<Node, Leaf>::split_node(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                                         emission_info_t* summary, emission_info_t children[4], std::size_t bounds[5])
{
    emission_info_t l, r;
    const std::size_t m = partition(ctx, first, last, median, l, r);
    if (summary)
        *summary = merge(l, r);
    bounds[0] = first;
    bounds[2] = m;
    bounds[4] = last;
    bounds[1] = partition(ctx, first, m, median, children[0], children[1]);
    bounds[3] = partition(ctx, m, last, median, children[2], children[3]);
}

template <class Node, class Leaf>
std::uint32_t bvh_builder<Node, Leaf>::build(const context_t& ctx, const light_trail_t& trail, std::size_t first,
                                             std::size_t last, emission_info_t* summary)
{
    const std::size_t c = last - first;
    const int steps = trail.length() - 1;
    if (c <= 4 || steps >= light_bvh_max_depth) {
        if (summary)
            *summary = fold(ctx.infos, ctx.indices, first, last);
        return emit_leaves(trail, std::span<const std::uint32_t>(ctx.indices + first, c), ctx.trails, ctx.slots);
    }

    emission_info_t children[4];
    std::size_t bounds[5];
    split_node(ctx, first, last, must_split_at_median(c, steps), summary, children, bounds);

    const std::size_t node = std::size_t(ctx.nodes.grow_by(1) - ctx.nodes.begin());
    for (int i = 0; i < 4; ++i)
        ctx.nodes[node].set_lane(i, children[i]);

    auto build_child = [&ctx, &trail, &bounds, node](int i) {
        const std::uint32_t ref = build(ctx, trail.child(i), bounds[i], bounds[i + 1], nullptr);
        ctx.nodes[node].child[i] = ref;
    };
    if (c < task_threshold) {
        for (int i = 0; i < 4; ++i)
            build_child(i);
    } else {
        tbb::task_group group;
        for (int i = 0; i < 4; ++i)
            group.run([&build_child, i] { build_child(i); });
        group.wait();
    }
    return std::uint32_t(node);
}

template class bvh_builder<light_bvh_node_t, light_bvh_leaf_t>;

std::shared_ptr<light_bvh_t> build_light_sampler(const std::vector<emission_info_t>& input, std::vector<unsigned>& slots)
{
    using builder = bvh_builder<light_bvh_node_t, light_bvh_leaf_t>;
    const std::size_t n = input.size();
    if (n > std::size_t(max_leaf_group) * 4)
        throw std::length_error("too many emitters for the light BVH");

    // A power that is not a positive number would poison every sum above it.
    std::vector<emission_info_t> cleaned;
    const bool clean = std::all_of(input.begin(), input.end(), [](const emission_info_t& e) { return e.power >= 0; });
    if (!clean) {
        cleaned = input;
        for (emission_info_t& e : cleaned)
            if (!(e.power > 0))
                e.power = 0;
    }
    const std::vector<emission_info_t>& infos = clean ? input : cleaned;

    auto tree = std::make_shared<light_bvh_t>();
    tree->trails.assign(n, light_placement_t{light_trail_t::from_word(0), 0u});

    sys::aligned_vector<std::uint32_t> indices(n);
    std::iota(indices.begin(), indices.end(), 0u);
    builder::node_store_t nodes;
    leaf_order_t slot_store;
    const builder::context_t ctx{infos.data(), indices.data(), nodes, tree->trails, slot_store};
    tree->root = builder::build(ctx, light_trail_t(), 0, n, &tree->root_info);

    tree->nodes.resize(nodes.size());
    slots.resize(slot_store.size());
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, nodes.size()), [&](const tbb::blocked_range<std::size_t>& r) {
            flatten_nodes(r.begin(), r.end(), nodes, tree->nodes.data(), 0);
        });
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, slot_store.size()),
                          [&](const tbb::blocked_range<std::size_t>& r) {
                              std::copy(slot_store.begin() + std::ptrdiff_t(r.begin()),
                                        slot_store.begin() + std::ptrdiff_t(r.end()), slots.begin() + std::ptrdiff_t(r.begin()));
                          });
    });
    return tree;
}

} // namespace VORTA_NS
