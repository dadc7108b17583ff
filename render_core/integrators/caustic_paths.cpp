/*
 * Traces caustic light paths into the SD-tree. trace_caustics builds the C-tree, sizes the pass
 * from its node count and the budget, and splits it into fixed-grain chunks that chunk_t runs on
 * oneTBB workers. Each path picks a C-tree leaf and a point inside it, asks the scene for a light
 * toward that point, and hands the ray to trace_light_path. That function follows smooth bounces
 * only and calls record_arrival at rough surfaces reached after a smooth event. Every value comes
 * from scrambled radical inverses whose permutations are seeded by the pass seed and the chunk's
 * first index.
 */
#include "integrators/caustic_paths.h"

#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_scene.h"
#include "base/path_media.h"
#include "bsdf/bsdf.h"
#include "bsdf/bsdf_calls.h"
#include "guiding/canonical_map.h"
#include "integrators/path_steps.h"
#include "integrators/tile_rays.h"
#include "sampling/pcg32.h"
#include "sampling/sample_patterns.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VORTA_NS::path_guiding {

using simd::float4;

namespace {

constexpr float offset_scale = path_constants::offset_scale;
constexpr float infinity = std::numeric_limits<float>::infinity();

// Emitters are placed at their first time sample, the shutter's opening: a light path
// starts from there at that moment and keeps it on every bounce.
constexpr float light_path_time = 0.0f;

// Offsets of the three permutations in a make_digit_permutations block.
constexpr int base2 = 0, base3 = 2, base5 = 5;

float scrambled(std::uint32_t base, std::uint64_t i, const std::uint8_t* perm)
{
    // The clamp keeps every sample in [0, 1), so it never reaches 1.
    return std::min(permuted_radical_inverse(base, i, perm), pcg32_t::one_minus_epsilon);
}

bool finite_non_negative(const float4& c) noexcept
{
    // Only the rgb lanes are checked; the fourth lane is ignored.
    return std::isfinite(c.x()) && std::isfinite(c.y()) && std::isfinite(c.z()) && c.x() >= 0 && c.y() >= 0 &&
           c.z() >= 0;
}

float luminance(const float4& c) noexcept { return 0.2126f * c.x() + 0.7152f * c.y() + 0.0722f * c.z(); }

math::vec3f to_vec3(const float4& v) { return {v.x(), v.y(), v.z()}; }

// Records what the light path brings to a rough surface at `p`, from direction −d.
void record_arrival(const caustic_pass_t& pass, light_path_state_t& L, const float4& p, const float4& d)
{
    // The leaf size comes back in `voxel`. The point is then moved by up to half a voxel along
    // each axis and clamped to the tree's box, so records spread into neighbouring leaves. For
    // example, a voxel size of 0.2 and u.x = 0.9 shift x by +0.08.
    math::vec3f voxel;
    pass.sd_tree->find_leaf(to_vec3(p), voxel);
    // jitter_index keeps running across every path of the chunk, so each record takes the next
    // point of the sequence.
    const std::uint64_t j = L.jitter_index++;
    const math::vec3f u(scrambled(2, j, L.jitter_digits + base2), scrambled(3, j, L.jitter_digits + base3),
                        scrambled(5, j, L.jitter_digits + base5));
    const math::vec3f jittered = pass.sd_tree->box().clamp(to_vec3(p) + (u - math::vec3f(0.5f)) * voxel);
    // The direction stored is −d, pointing back along the incoming ray, with the luminance of the
    // throughput and the chunk's weight.
    pass.sd_tree->find_leaf(jittered)->record_irradiance(canonical_point(to_vec3(-d)), luminance(L.throughput),
                                                         L.weight);
    ++L.records;
}

} // namespace

std::uint64_t caustic_path_count(std::size_t nodes, std::uint64_t budget)
{
    // For example, 500 nodes with a budget of 20000 give min(50000, 20000) = 20000. A tree with no
    // nodes gives 0.
    return std::min<std::uint64_t>(100 * std::uint64_t(nodes), budget);
}

void trace_light_path(const caustic_pass_t& pass, light_path_state_t& L, RTCRayHit& ray, surface_record_t& hit,
                      path_context_t& C)
{
    const i_scene_t& scene = *pass.scene;
    for (int bounce = 0; bounce < pass.path_length_cap; ++bounce) {
        RTCIntersectArguments args;
        rtcInitIntersectArguments(&args);
        scene.intersect_record(args, ray, hit);
        // An instance id of 0 counts as a miss.
        if (hit.inst_id == 0 || !hit.material)
            return; // left the scene (or a surface without a material)
        const i_bsdf* bsdf = hit.material->make_bsdf(ray.ray, hit, C);
        if (!bsdf)
            return;
        const float4 d(ray.ray.dir_x, ray.ray.dir_y, ray.ray.dir_z, 0.0f);
        // Only surfaces with at least one rough lobe record. An invalid throughput ends the path
        // before anything is recorded.
        if (bsdf->count_lobes(lobe_mask::rough) > 0) {
            if (!finite_non_negative(L.throughput))
                return;
            if (L.after_smooth)
                record_arrival(pass, L, hit.p, d);
        }

        const float4 wo = -d;
        // The direction and lobe indices advance once per bounce, and they also run on across the
        // chunk's paths.
        const std::uint64_t k = L.direction_index++;
        const math::vec2f u(scrambled(2, k, L.direction_digits + base2), scrambled(3, k, L.direction_digits + base3));
        const float u_lobe = scrambled(2, L.lobe_index++, L.lobe_digits + base2);
        const auto draw = sample_bsdf(*bsdf, wo, u, u_lobe, lobe_mask::every, C.sampler);
        // A NaN pdf fails this test as well.
        if (!draw || !(draw->pdf > 0))
            return;
        L.throughput *= draw->weight.v;
        // The throughput is multiplied first, but a draw rougher than the threshold ends the path
        // anyway.
        if (draw->roughness > pass.roughness_threshold)
            return; // light paths go on through smooth lobes only
        const auto flags = std::uint32_t(draw->flags);
        // Any draw that reaches this point was smooth. Draws flagged straight do not count as a
        // smooth event.
        if (!(flags & lobe::straight))
            L.after_smooth = true;
        // Only transmission through an instance whose medium has a precedence above 1 changes the
        // top medium stack.
        if ((flags & lobe::transmission) && hit.instance) {
            i_medium_t* medium = hit.material->get_medium().get();
            if (medium && medium->get_precedence() > 1)
                toggle_medium(C.media->top(), hit.instance, medium);
        }
        continue_ray(ray, hit, draw->wi);
    }
}

namespace {

// The light paths [first, first + count): their scrambles come from a generator seeded by
// the pass and `first`, their pre-sampled light records are taken in path order, and the
// worker's sampler clone (for BSDFs that draw values of their own) starts a tile keyed by
// the chunk, so that a chunk traces the same paths on any worker.
struct chunk_t {
    const caustic_pass_t& pass;
    thread_state_t& state;
    // May be null, which means no cancellation.
    const std::atomic<std::uint64_t>* cancel;

    void run(std::uint64_t first, std::size_t count, float weight)
    {
        pcg32_t& rng = state.rng;
        // The chunk's first index together with the pass seed fixes every value the chunk draws.
        rng.seed_item(pass.seed, first);
        // The key is masked to 31 bits so that it fits an int.
        if (state.sampler)
            state.sampler->start_tile(int(first & 0x7fffffff), 0, -1); // row −1: no image tile
        // Each block holds 2 + 3 + 5 = 10 digits, for bases 2, 3 and 5 at offsets 0, 2 and 5.
        std::uint8_t leaf_digits[10], point_digits[10], light_2d_digits[10], light_1d_digits[10];
        // The order of these calls decides which permutation each stream gets; reordering them
        // changes every path.
        make_digit_permutations(leaf_digits, rng);
        make_digit_permutations(point_digits, rng);
        make_digit_permutations(light_2d_digits, rng);
        make_digit_permutations(light_1d_digits, rng);
        // One state serves the whole chunk: weight is set once here, and the running indices and
        // record count carry over from path to path.
        light_path_state_t L;
        L.weight = weight;
        make_digit_permutations(L.direction_digits, rng);
        make_digit_permutations(L.lobe_digits, rng);
        make_digit_permutations(L.jitter_digits, rng);

        const c_tree_t& c_tree = *pass.c_tree;
        sys::sample_pool& pool = *state.sample_pool;
        for (std::size_t i = 0; i < count; ++i) {
            // Returning here keeps the records already made by this chunk.
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            if (state.sampler)
                state.sampler->start_sample();
            // The media and every other pool allocation live only for one path, because the pool
            // is reset at the end of each iteration.
            path_media_t* media = path_media_t::create(pool, pass.vacuum);
            path_context_t C;
            C.pool = &pool;
            C.media = media;
            C.sampler = state.sampler.get();

            // These values are indexed by the position within the chunk; chunks differ through
            // their own permutations.
            const float u_leaf = scrambled(2, i, leaf_digits + base2);
            const math::vec3f u_point(scrambled(2, i, point_digits + base2), scrambled(3, i, point_digits + base3),
                                      scrambled(5, i, point_digits + base5));
            const math::vec2f u_light(scrambled(2, i, light_2d_digits + base2),
                                      scrambled(3, i, light_2d_digits + base3));
            const float u_select = scrambled(2, i, light_1d_digits + base2);

            const auto choice = c_tree.choose_leaf(u_leaf);
            const c_tree_leaf_t& leaf = c_tree.leaves()[std::size_t(choice.leaf)];
            // The point is uniform in the leaf, so its density is the leaf's choice density
            // divided by the leaf's volume. For example, a 0.5³ leaf (volume 0.125) with a density
            // of 0.02 gives 0.16.
            const math::vec3f x = u_point * leaf.size + leaf.min;
            const float point_density = choice.density / (leaf.size.x * leaf.size.y * leaf.size.z);

            environment_direction_t environment;
            if (pass.light_sample_count > 0) {
                // Records are taken round-robin by the global path index. With no records, the
                // environment direction keeps its defaults.
                const environment_sample_t& record = pass.light_samples[(first + i) % pass.light_sample_count];
                environment.direction = record.direction;
                environment.weight = record.value;
                environment.pdf = record.density;
            }
            scene_light_sample_t light;
            light.position = float4(x.x, x.y, x.z, point_density); // the point's density rides along
            light.has_normal = false;
            light.flags = scatter_medium;
            light.u_select = u_select;
            light.u_point = u_light;
            light.environment = &environment;
            light.pool = &pool;
            pass.scene->sample_light(light);
            // Lights with an infinite distance are skipped, because the ray's origin is placed at
            // that distance from the point.
            if (light.valid && light.pdf > 0 && std::isfinite(light.distance)) {
                // The path starts inside the emitter's recorded media when the emitter is listed;
                // otherwise it starts in the vacuum.
                if (pass.emitter_media) {
                    const auto found = pass.emitter_media->find(light.key);
                    if (found != pass.emitter_media->end()) {
                        auto stack = media->make_stack();
                        stack.assign(found->second.begin(), found->second.end());
                        media->stacks.push_back(std::move(stack));
                    }
                }
                const float4 omega = light.direction;
                const float4 origin = float4(x.x, x.y, x.z, 1.0f) + omega * light.distance;
                RTCRayHit ray;
                // The ray runs from the light back toward x. Its tnear, a fraction of the
                // distance, skips the emitter's own surface.
                ray.ray = make_ray(origin, -omega, light.distance * offset_scale, infinity, light_path_time);
                reset_hit(ray);
                surface_record_t hit;
                L.throughput = light.weight;
                L.after_smooth = false;
                trace_light_path(pass, L, ray, hit, C);
            }
            if (state.sampler)
                state.sampler->end_sample();
            pool.reset();
        }
    }
};

} // namespace

void trace_caustics(const caustic_pass_t& pass, std::vector<thread_state_t>& states, tbb::task_group_context& context,
                    const std::atomic<std::uint64_t>* cancel, std::uint64_t samples, std::uint64_t path_budget)
{
    // No lights, scene or trees means nothing is traced.
    if (!pass.scene || !pass.scene->has_lights() || !pass.c_tree || !pass.sd_tree)
        return;
    // Building must come first, because the path count depends on the built node count.
    pass.c_tree->build();
    const std::uint64_t n = caustic_path_count(pass.c_tree->nodes().size(), path_budget);
    if (n < 1)
        return;
    // The chunks must not depend on the machine (their paths follow from where they start):
    // a fixed grain, small enough that a modest budget still spreads over every worker.
    const std::uint64_t grain = std::clamp<std::uint64_t>(n / 64, 1, 2048);
    // For example, 4 samples over 20000 paths give each record a weight of 0.0002.
    const float weight = float(samples) / float(n);

    // simple_partitioner halves ranges until they reach the grain, so chunk boundaries depend only
    // on n and the grain.
    tbb::parallel_for(
        tbb::blocked_range<std::uint64_t>(0, n, grain),
        [&](const tbb::blocked_range<std::uint64_t>& range) {
            // Negative thread indices are clamped to 0. The modulo requires `states` to be
            // non-empty.
            const int slot = std::max(0, tbb::this_task_arena::current_thread_index());
            thread_state_t& state = states[std::size_t(slot) % states.size()];
            chunk_t chunk{pass, state, cancel};
            chunk.run(range.begin(), range.size(), weight);
        },
        tbb::simple_partitioner(), context);
}

} // namespace VORTA_NS::path_guiding
