#include "lights/light_bvh_builder.h"

#include "lights/light_bvh_leaf.h"
#include "math/constants.h"
#include "sys/aligned.h"
#include "sys/parallel_array.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <execution>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace VORTA_NS {

using simd::float4;

namespace {

constexpr std::size_t parallel_threshold = 2000; // emitters per range for parallel passes
constexpr std::size_t task_threshold = 32;       // emitters per node for parallel children
constexpr std::size_t reduce_grain = 1024;       // emitters per piece of a parallel pass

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
           0.5f * math::pi *
               (2.0f * theta_w * sin_o - std::cos(theta_o - 2.0f * theta_w) - 2.0f * theta_o * sin_o + cos_o);
}

// orientation_measure with the last answer kept: the split search asks it for one cone after
// another, and most of them are the same (clusters of the whole sphere). Cones are compared
// bit by bit, so that the answer is always the one computed for exactly these operands.
class orientation_memo_t {
public:
    float operator()(const emission_info_t& s) noexcept
    {
        const std::uint64_t key = std::uint64_t(std::bit_cast<std::uint32_t>(s.theta_o)) << 32 |
                                  std::bit_cast<std::uint32_t>(s.theta_e);
        if (key != key_ || !valid_) {
            key_ = key;
            value_ = orientation_measure(s);
            valid_ = true;
        }
        return value_;
    }
    float cost(const emission_info_t& s) noexcept { return (*this)(s)*surface_area(s) * s.power; }

private:
    std::uint64_t key_ = 0;
    float value_ = 0;
    bool valid_ = false;
};

// ---- centroid boxes and folds ----------------------------------------------------------

struct parallel_centroid_box_obj_t {
    const emission_info_t* infos;
    const std::uint32_t* indices;
    centroid_box_t box;

    parallel_centroid_box_obj_t(const emission_info_t* i, const std::uint32_t* x) noexcept : infos(i), indices(x) {}
    parallel_centroid_box_obj_t(const parallel_centroid_box_obj_t& o, tbb::split) noexcept
        : infos(o.infos), indices(o.indices)
    {
    }
    void operator()(const tbb::blocked_range<std::size_t>& r) noexcept
    {
        for (std::size_t i = r.begin(); i != r.end(); ++i)
            box.add(centroid(infos[indices[i]]));
    }
    void join(const parallel_centroid_box_obj_t& o) noexcept { box.join(o.box); }
};

template <class Body>
void reduce(std::size_t first, std::size_t last, Body& body)
{
    if (last - first < parallel_threshold) {
        body({first, last});
        return;
    }
    tbb::task_group_context context;
    tbb::parallel_reduce(tbb::blocked_range<std::size_t>(first, last, reduce_grain), body, tbb::auto_partitioner(),
                         context);
}

centroid_box_t centroid_box(const emission_info_t* infos, const std::uint32_t* indices, std::size_t first,
                            std::size_t last)
{
    parallel_centroid_box_obj_t body(infos, indices);
    reduce(first, last, body);
    return body.box;
}

// The summary of [first, last), merged in range order.
emission_info_t fold(const emission_info_t* infos, const std::uint32_t* indices, std::size_t first, std::size_t last)
{
    parallel_merge_obj_t body(infos, indices);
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
    int k = 0; // buckets 0..k go left
    emission_info_t left, right;
};

binned_split_t best_binned_split(const bucket_set_t& buckets)
{
    orientation_memo_t measure;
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
        const float normaliser = simd::rcp(measure(parent) * surface_area(parent));
        if (axis == 0) {
            best.left = prefix[0];
            best.right = suffix[buckets_per_axis - 2];
        }
        for (int k = 0; k < buckets_per_axis - 1; ++k) {
            const float score = (measure.cost(prefix[k]) + measure.cost(suffix[buckets_per_axis - 2 - k])) * aspect *
                                normaliser;
            if (score < best_score) { // strictly smaller: earlier axes and smaller k win ties; NaN never wins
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

// The buckets of [first, last), their centroid boxes and the bucket code of each position.
parallel_fill_buckets_obj_t fill_buckets(const emission_info_t* infos, const std::uint32_t* indices,
                                         std::uint32_t* codes, std::size_t first, std::size_t last, const float4& lower,
                                         const float4& scale)
{
    parallel_fill_buckets_obj_t body(infos, indices, lower, scale, codes);
    reduce(first, last, body);
    return body;
}

// The centroid box of buckets [begin, end) on one axis.
centroid_box_t join_boxes(const parallel_fill_buckets_obj_t& fill, int axis, int begin, int end) noexcept
{
    centroid_box_t box;
    for (int k = begin; k < end; ++k)
        box.join(fill.boxes[std::size_t(axis * buckets_per_axis + k)]);
    return box;
}

// Bit 31 of an index marks, for the partition, an emitter that goes left (an index is
// below 2^29: build_light_sampler refuses more emitters).
constexpr std::uint32_t left_mark = 0x80000000u;

// Marks the indices of [first, last) whose bucket on `axis` is at most k, from the codes
// the bucket fill left; the partition then needs nothing but the index array.
void mark_left(std::uint32_t* indices, const std::uint32_t* codes, std::size_t first, std::size_t last, int axis,
               int k) noexcept
{
    for (std::size_t i = first; i != last; ++i)
        indices[i] |= bucket_on(codes[i], axis) <= k ? left_mark : 0u;
}

void clear_marks(std::uint32_t* indices, std::size_t first, std::size_t last) noexcept
{
    for (std::size_t i = first; i != last; ++i)
        indices[i] &= ~left_mark;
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

// Reorders [first, last) so that the marked indices come first, clears the marks and
// returns the first position of the unmarked ones.
std::size_t partition_marked(std::uint32_t* indices, std::size_t first, std::size_t last)
{
    std::uint32_t* mid = partition_range(indices + first, indices + last,
                                         [](std::uint32_t e) { return (e & left_mark) != 0; });
    clear_marks(indices, first, last);
    return std::size_t(mid - indices);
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

// The sides of [first, last) split at mid, as they lie.
template <class Side>
std::size_t sides_at(const emission_info_t* infos, const std::uint32_t* indices, std::size_t first, std::size_t mid,
                     std::size_t last, Side& left, Side& right)
{
    left.summary = fold(infos, indices, first, mid);
    right.summary = fold(infos, indices, mid, last);
    left.box = centroid_box(infos, indices, first, mid);
    right.box = centroid_box(infos, indices, mid, last);
    return mid;
}

// A split that always makes progress: the median of the range along the centroids' largest
// extent (nothing is reordered when the centroids coincide).
template <class Context, class Side>
std::size_t median_split(const Context& ctx, std::size_t first, std::size_t last, const float4& extent, bool reorder,
                         Side& left, Side& right)
{
    const std::size_t mid = first + (last - first) / 2;
    if (reorder && last - first > 2) {
        const int axis = largest_axis(extent);
        const emission_info_t* infos = ctx.infos;
        std::nth_element(ctx.indices + first, ctx.indices + mid, ctx.indices + last,
                         [infos, axis](std::uint32_t a, std::uint32_t b) {
                             return centroid(infos[a])[axis] < centroid(infos[b])[axis];
                         });
    }
    return sides_at(ctx.infos, ctx.indices, first, mid, last, left, right);
}

// The depth budget. A subtree at `steps` below the root is always finished within the
// recorded trail when it holds at most 4^(29 - steps) emitters and splits at the median
// (every median split quarters the range, a leaf takes four). The SAOH split gives no such
// guarantee, so it is used only when even an unbalanced child stays within its budget.
bool must_split_at_median(std::size_t count, int steps) noexcept
{
    const int exponent = 2 * (light_bvh_max_depth - steps); // 4^(28 - steps): the child's budget
    return exponent < 64 && count > (std::uint64_t(1) << exponent);
}

// Whether a centroid has a NaN x, y or z: the minimum and maximum then depend on the order
// in which the centroids are taken.
bool has_nan_centroid(std::span<const emission_info_t> infos)
{
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, infos.size(), parallel_threshold), false,
        [&](const tbb::blocked_range<std::size_t>& r, bool found) {
            for (std::size_t i = r.begin(); i != r.end() && !found; ++i) {
                const float4 c = centroid(infos[i]);
                found = (simd::movemask(c != c) & 0x7) != 0;
            }
            return found;
        },
        [](bool a, bool b) { return a || b; });
}

// A subtree's own copy of its records, in the order of its index range, and their emitters.
// Written whole by gather_records before anything reads them.
struct gathered_records_t {
    sys::parallel_array<emission_info_t> infos;
    sys::parallel_array<std::uint32_t> ids;

    explicit gathered_records_t(std::size_t n)
    {
        infos.resize_for_overwrite(n);
        ids.resize_for_overwrite(n);
    }
};

// Copies the records of indices [first, last) to `out` in range order and renames each
// index to its copy's position (index first + j names copy j).
void gather_records(const emission_info_t* infos, const std::uint32_t* ids, std::uint32_t* indices, std::size_t first,
                    std::size_t last, gathered_records_t& out)
{
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(first, last, parallel_threshold),
                          [&](const tbb::blocked_range<std::size_t>& r) {
                              for (std::size_t i = r.begin(); i != r.end(); ++i) {
                                  const std::uint32_t e = indices[i];
                                  const std::size_t j = i - first;
                                  out.infos[j] = infos[e];
                                  out.ids[j] = ids ? ids[e] : e;
                                  indices[i] = std::uint32_t(j);
                              }
                          });
    });
}

} // namespace

template <class Node, class Leaf>
bvh_builder<Node, Leaf>::scratch_t::scratch_t(std::span<const emission_info_t> infos)
    : codes(infos.size()), ordered_centroids(!has_nan_centroid(infos))
{
}

template <class Node, class Leaf>
centroid_box_t bvh_builder<Node, Leaf>::box_of(const context_t& ctx, std::size_t first, std::size_t last)
{
    return centroid_box(ctx.infos, ctx.indices, first, last);
}

template <class Node, class Leaf>
std::size_t bvh_builder<Node, Leaf>::partition(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                                               const centroid_box_t& box, side_t& left, side_t& right)
{
    const std::size_t c = last - first;
    std::uint32_t* indices = ctx.indices;
    if (c == 0) {
        left = right = side_t{};
        return first;
    }

    const float4 extent = box.upper - box.lower;
    const float max_extent = std::max({extent.x(), extent.y(), extent.z()});

    if (max_extent < 1e-9f || !(max_extent == max_extent)) // coincident centroids
        return median_split(ctx, first, last, extent, false, left, right);
    if (median)
        return median_split(ctx, first, last, extent, true, left, right);

    if (c <= 8) {
        sort_by_axis(ctx.infos, indices + first, indices + last, largest_axis(extent));
        return sides_at(ctx.infos, indices, first, first + c / 2, last, left, right);
    }

    const float4 scale = bucket_scale(extent);
    std::uint32_t* codes = ctx.scratch.codes.data();
    const parallel_fill_buckets_obj_t fill = fill_buckets(ctx.infos, indices, codes, first, last, box.lower, scale);
    const binned_split_t split = best_binned_split(fill.buckets);
    const int axis = split.axis, k = split.k;
    mark_left(indices, codes, first, last, axis, k);
    const std::size_t m = partition_marked(indices, first, last);
    if (m == first || m == last) // no score was finite and everything fell on one side
        return median_split(ctx, first, last, extent, true, left, right);
    left.summary = split.left;
    right.summary = split.right;
    if (ctx.scratch.ordered_centroids) {
        left.box = join_boxes(fill, axis, 0, k + 1);
        right.box = join_boxes(fill, axis, k + 1, buckets_per_axis);
    } else {
        left.box = centroid_box(ctx.infos, indices, first, m);
        right.box = centroid_box(ctx.infos, indices, m, last);
    }
    return m;
}

template <class Node, class Leaf>
void bvh_builder<Node, Leaf>::split_node(const context_t& ctx, std::size_t first, std::size_t last, bool median,
                                         const centroid_box_t& box, emission_info_t* summary, side_t children[4],
                                         std::size_t bounds[5])
{
    side_t l, r;
    const std::size_t m = partition(ctx, first, last, median, box, l, r);
    if (summary)
        *summary = merge(l.summary, r.summary);
    bounds[0] = first;
    bounds[2] = m;
    bounds[4] = last;
    bounds[1] = partition(ctx, first, m, median, l.box, children[0], children[1]);
    bounds[3] = partition(ctx, m, last, median, r.box, children[2], children[3]);
}

template <class Node, class Leaf>
std::uint32_t bvh_builder<Node, Leaf>::build(const context_t& ctx, const light_trail_t& trail, std::size_t first,
                                             std::size_t last, const centroid_box_t& box, emission_info_t* summary)
{
    const std::size_t c = last - first;
    const int steps = trail.length() - 1;
    if (c <= 4 || steps >= light_bvh_max_depth) {
        if (summary)
            *summary = fold(ctx.infos, ctx.indices, first, last);
        const std::span<const std::uint32_t> range(ctx.indices + first, c);
        if (!ctx.ids)
            return emit_leaves(trail, range, ctx.trails, ctx.slots);
        std::vector<std::uint32_t> lights(c);
        std::transform(range.begin(), range.end(), lights.begin(), [&ctx](std::uint32_t r) { return ctx.ids[r]; });
        return emit_leaves(trail, lights, ctx.trails, ctx.slots);
    }
    if (c < ctx.gather_threshold || ctx.records < 4 * c)
        return build_node(ctx, trail, first, last, box, summary);

    gathered_records_t own(c);
    gather_records(ctx.infos, ctx.ids, ctx.indices, first, last, own);
    context_t sub = ctx;
    sub.infos = own.infos.data();
    sub.ids = own.ids.data();
    sub.records = c;
    return build_node(sub, trail, first, last, box, summary);
}

template <class Node, class Leaf>
std::uint32_t bvh_builder<Node, Leaf>::build_node(const context_t& ctx, const light_trail_t& trail, std::size_t first,
                                                  std::size_t last, const centroid_box_t& box, emission_info_t* summary)
{
    const std::size_t c = last - first;
    const int steps = trail.length() - 1;
    side_t children[4];
    std::size_t bounds[5];
    split_node(ctx, first, last, must_split_at_median(c, steps), box, summary, children, bounds);

    const std::size_t node = std::size_t(ctx.nodes.grow_by(1) - ctx.nodes.begin());
    for (int i = 0; i < 4; ++i)
        ctx.nodes[node].set_lane(i, children[i].summary);

    auto build_child = [&ctx, &trail, &bounds, &children, node](int i) {
        const std::uint32_t ref = build(ctx, trail.child(i), bounds[i], bounds[i + 1], children[i].box, nullptr);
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

std::shared_ptr<light_bvh_t> build_light_sampler(const std::vector<emission_info_t>& input,
                                                 std::vector<unsigned>& slots)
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
    builder::scratch_t scratch(infos);
    builder::node_store_t nodes;
    leaf_order_t slot_store;
    const builder::context_t ctx{infos.data(), indices.data(), nodes, tree->trails, slot_store, scratch, nullptr, n};
    tree->root = builder::build(ctx, light_trail_t(), 0, n, builder::box_of(ctx, 0, n), &tree->root_info);

    tree->nodes.resize(nodes.size());
    slots.resize(slot_store.size());
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, nodes.size()),
                          [&](const tbb::blocked_range<std::size_t>& r) {
                              flatten_nodes(r.begin(), r.end(), nodes, tree->nodes.data(), 0);
                          });
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, slot_store.size()),
                          [&](const tbb::blocked_range<std::size_t>& r) {
                              std::copy(slot_store.begin() + std::ptrdiff_t(r.begin()),
                                        slot_store.begin() + std::ptrdiff_t(r.end()),
                                        slots.begin() + std::ptrdiff_t(r.begin()));
                          });
    });
    return tree;
}

} // namespace VORTA_NS
