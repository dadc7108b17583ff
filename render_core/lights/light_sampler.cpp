/*
 * Chooses an emitter or the environment by importance and recomputes that choice's probability.
 * walk_candidates lists the top of the tree for both sample and pdf. sample spends one random
 * number across the environment, the candidates and each level below. pdf follows the emitter's
 * stored trail down the same levels. Each level multiplies its fraction into the probability with
 * the same expressions in both. make_light_sampler turns emitter records into the tree and the
 * leaf records.
 */
#include "lights/light_sampler.h"

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

using simd::float4;

namespace {

// The largest float below 1: a rescaled random number never reaches the top of its slice.
constexpr float below_one = 0x1.fffffep-1f;

// Emitters per leaf run at most (15 records of 4 lanes).
constexpr int max_run_lanes = 60;

// NaN and negative weights fail the test and count as 0.
float environment_weight_or_zero(float w) noexcept { return w > 0 ? w : 0.0f; }

// Walks n importances with g in [0, sum): the first one above g (strict) is taken and g is
// rescaled to [0, 1) within it; otherwise g loses that importance and the walk goes on.
// When rounding leaves g at or above the last positive importance, that one is taken.
// Returns -1 when every importance is 0.
int choose(const float* importance, int n, float& g) noexcept
{
    int last_positive = -1;
    // Example: importances {2, 0, 3} with g = 2.5. 2 is not above 2.5, so g becomes 0.5. 0 is
    // passed over. 3 is above 0.5, so index 2 is taken with g = 0.5 / 3.
    for (int i = 0; i < n; ++i) {
        if (importance[i] > g) {
            // The min keeps g below 1 when the division rounds up, so the next level's g · s stays
            // below s.
            g = std::min(g / importance[i], below_one);
            return i;
        }
        g -= importance[i];
        // Zero entries never become the fallback, so an importance of 0 is never returned.
        if (importance[i] > 0)
            last_positive = i;
    }
    if (last_positive >= 0)
        g = below_one;
    return last_positive;
}

// True when the point is closer to the box centre than the box's largest extent; for example,
// extent 4 at distance 3 gives 16 > 9.
bool near_root(const emission_info_t& info, const float4& position) noexcept
{
    const float4 e = info.bounds_max - info.bounds_min;
    const float largest = std::max({e.x(), e.y(), e.z()});
    const float4 d = position - (info.bounds_min + info.bounds_max) * float4(0.5f);
    return largest * largest > simd::dot3(d, d);
}

} // namespace

// nodes and trails are read from tree after it is set, which works because tree is declared first;
// the shared pointer keeps those vectors alive as long as the sampler.
template <class Bvh, class Leaf>
light_sampler<Bvh, Leaf>::light_sampler(std::shared_ptr<const Bvh> tree_, std::vector<Leaf> leaves_)
    : tree(std::move(tree_)), nodes(&tree->nodes), trails(&tree->trails), root(tree->root), root_info(tree->root_info),
      leaves(std::move(leaves_))
{
}

template <class Bvh, class Leaf>
float light_sampler<Bvh, Leaf>::leaf_range_importance(std::uint32_t ref, const shading_point_t& sp,
                                                      float* lanes) const noexcept
{
    // The leaf reference names count consecutive leaf records starting at first, four lanes each,
    // so lanes must hold 4 · count floats; callers pass arrays of max_run_lanes.
    const std::uint32_t first = leaf_first_group(ref), count = leaf_group_count(ref);
    float sum = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float4 l = leaves[first + k].importance(sp);
        if (lanes)
            l.storeu(lanes + 4 * k);
        sum += lane_sum(l);
    }
    return sum;
}

template <class Bvh, class Leaf>
template <class Visit>
void light_sampler<Bvh, Leaf>::walk_candidates(const shading_point_t& sp, const float4& position,
                                               light_candidate_vector& candidates, float& total, Visit&& visit) const
{
    struct entry_t {
        bool split;
        std::uint32_t ref;
        light_trail_t trail;
    };
    // Only the root is ever split, so the stack never holds more than its four children.
    entry_t stack[4];
    int top = 0;
    stack[top++] = {!is_leaf(root) && near_root(root_info, position), root, light_trail_t()};
    candidates.reserve(candidates.size() + 4);
    while (top > 0) {
        const entry_t e = stack[--top];
        if (e.split) {
            const auto& node = (*nodes)[e.ref];
            // Children are pushed 0 to 3 and popped 3 to 0, so the list is in reverse child order,
            // and sample and pdf see that same order.
            for (int j = 0; j < 4; ++j)
                stack[top++] = {false, node.child[j], e.trail.child(j)};
            continue;
        }
        const float importance = is_leaf(e.ref) ? leaf_range_importance(e.ref, sp, nullptr)
                                                : lane_sum((*nodes)[e.ref].importance(sp));
        total += importance;
        visit(e.trail, std::int32_t(candidates.size()));
        candidates.push_back({importance, e.ref});
    }
}

template <class Bvh, class Leaf>
void light_sampler<Bvh, Leaf>::collect_candidates(sys::sample_pool&, const float4& position, const float4& normal,
                                                  std::int32_t flags, light_candidate_vector& candidates,
                                                  float& total) const
{
    const shading_point_t sp(position, normal, flags);
    walk_candidates(sp, position, candidates, total, [](const light_trail_t&, std::int32_t) {});
}

template <class Bvh, class Leaf>
void light_sampler<Bvh, Leaf>::locate_candidate(sys::sample_pool&, const float4& position, const float4& normal,
                                                std::int32_t flags, const light_trail_t& trail,
                                                light_candidate_vector& candidates, float& total,
                                                located_candidate_t& located) const
{
    const shading_point_t sp(position, normal, flags);
    walk_candidates(sp, position, candidates, total, [&](const light_trail_t& t, std::int32_t index) {
        const int lc = t.length();
        const std::uint64_t mask = (std::uint64_t(1) << (2 * lc)) - 1; // lc ≤ 29: below bit 58
        // A candidate lc levels down holds the emitter when the emitter's trail is at least lc
        // steps long and agrees with the candidate's path in its lowest 2 · lc bits, two bits per
        // level.
        if (trail.length() >= lc && (trail.path() & mask) == t.path())
            located = {index, t};
    });
}

template <class Bvh, class Leaf>
void light_sampler<Bvh, Leaf>::sample(sys::sample_pool& pool, const float4& position, const float4& normal, float u,
                                      std::int32_t flags, float environment_weight, std::int32_t& index,
                                      float& probability, bool& valid) const
{
    valid = false;
    const float w = environment_weight_or_zero(environment_weight);
    const shading_point_t sp(position, normal, flags);
    light_candidate_vector candidates{sys::pool_allocator<light_candidate_t>(&pool)};
    float total = w;
    walk_candidates(sp, position, candidates, total, [](const light_trail_t&, std::int32_t) {});

    // Example: w = 1 and one candidate of importance 3 give total 4. With u = 0.2, g = 0.8 and the
    // environment is chosen with probability 0.25. With u = 0.5, g = 2 becomes 1 after removing w,
    // and the candidate is chosen with probability 0.75 and g = 1/3.
    float g = u * total;
    // The strict test never picks an environment of weight 0.
    if (w > g) {
        index = -1;
        probability = w / total;
        valid = true;
        return;
    }
    g -= w;

    float importance[max_run_lanes];
    const int n = int(candidates.size());
    for (int i = 0; i < n; ++i)
        importance[i] = candidates[std::size_t(i)].importance;
    const int c = choose(importance, n, g);
    if (c < 0)
        return;
    probability = importance[c] / total;
    std::uint32_t ref = candidates[std::size_t(c)].ref;

    while (!is_leaf(ref)) {
        const auto& node = (*nodes)[ref];
        const float4 l = node.importance(sp);
        const float s = lane_sum(l);
        l.storeu(importance);
        // Stretches g from [0, 1) back to [0, s), the scale of this node's raw lane importances.
        g *= s;
        const int b = choose(importance, 4, g);
        if (b < 0)
            return;
        probability = probability * (importance[b] / s);
        ref = node.child[b];
    }

    const float ls = leaf_range_importance(ref, sp, importance);
    g *= ls;
    const int lane = choose(importance, 4 * int(leaf_group_count(ref)), g);
    if (lane < 0)
        return;
    // lane / 4 picks the leaf record and lane % 4 its lane; an index of -1 there leaves valid
    // false.
    index = leaves[leaf_first_group(ref) + std::uint32_t(lane / 4)].index[lane % 4];
    probability = probability * (importance[lane] / ls);
    valid = index != -1;
}

template <class Bvh, class Leaf>
void light_sampler<Bvh, Leaf>::pdf(sys::sample_pool& pool, const float4& position, const float4& normal,
                                   std::int32_t flags, float environment_weight, std::int32_t index,
                                   float& probability) const
{
    probability = 0;
    const float w = environment_weight_or_zero(environment_weight);
    light_candidate_vector candidates{sys::pool_allocator<light_candidate_t>(&pool)};
    float total = w;
    if (index == -1) {
        if (w == 0)
            return;
        collect_candidates(pool, position, normal, flags, candidates, total);
        probability = w / total;
        return;
    }
    if (index < 0 || std::size_t(index) >= emitter_count())
        return;

    // slot is the emitter's lane within its leaf run, and it is checked against that run's size
    // below.
    const auto& [trail, slot] = (*trails)[std::size_t(index)];
    located_candidate_t located;
    locate_candidate(pool, position, normal, flags, trail, candidates, total, located);
    if (located.index < 0)
        return;

    const shading_point_t sp(position, normal, flags);
    float p = candidates[std::size_t(located.index)].importance / total;
    std::uint32_t ref = candidates[std::size_t(located.index)].ref;
    // The descent resumes at the candidate's depth, since the steps above it were decided by the
    // candidate list.
    int depth = located.trail.length();
    float importance[max_run_lanes];
    while (!is_leaf(ref)) {
        const auto& node = (*nodes)[ref];
        const float4 l = node.importance(sp);
        const float s = lane_sum(l);
        l.storeu(importance);
        const int b = trail.step(depth);
        // Lanes summing to 0 give 0 instead of 0/0.
        p = p * (s > 0 ? importance[b] / s : 0.0f);
        ref = node.child[b];
        ++depth;
    }
    const float ls = leaf_range_importance(ref, sp, importance);
    if (slot >= 4 * leaf_group_count(ref))
        return;
    probability = p * (ls > 0 ? importance[slot] / ls : 0.0f);
}

// The member templates are defined only in this file, so this instantiation is what other files
// link against for light_sampler_t.
template struct light_sampler<light_bvh_t, light_bvh_leaf_t>;

std::shared_ptr<const light_sampler_t> make_light_sampler(std::span<const emitter_record_t> records)
{
    std::vector<emission_info_t> infos;
    infos.reserve(records.size());
    for (const emitter_record_t& r : records)
        infos.push_back(make_emission_info(r));
    std::vector<unsigned> slots;
    // build_light_sampler fills slots, which make_leaf_records then reads, so the tree must be
    // built first.
    std::shared_ptr<const light_bvh_t> tree = build_light_sampler(infos, slots);
    return std::make_shared<const light_sampler_t>(std::move(tree), make_leaf_records(slots, records, infos));
}

} // namespace VORTA_NS
