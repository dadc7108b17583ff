/*
 * Implements the guided schedule. Pass 0 runs a warm-up, and every run call then renders
 * sub-passes whose film size and sample target grow with each iteration. It decides when the
 * SD-tree is refined and when the final iteration begins. The counters are public members of
 * guided_schedule_t, so each call continues where the previous one stopped; pass 0 must come first
 * to reset them.
 */
#include "guiding/guided_schedule.h"

#include "guiding/sd_tree.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace VORTA_NS::path_guiding {

namespace {
// Depth limit handed to every leaf's building d-tree on reset.
constexpr int d_tree_max_depth = 20;
}

void refine_sd_tree(sd_tree_t& tree, std::uint64_t spatial_threshold, float d_tree_threshold, int max_mb)
{
    // The lock covers all three steps. Reset reshapes each building d-tree from its sampling
    // d-tree, so it must follow build and the splits of refine.
    std::lock_guard lock(tree.mutex());
    tree.for_each_d_tree_wrapper_parallel([](d_tree_wrapper_t* leaf) { leaf->build(); });
    tree.refine(spatial_threshold, max_mb);
    tree.for_each_d_tree_wrapper_parallel(
        [&](d_tree_wrapper_t* leaf) { leaf->reset(d_tree_max_depth, d_tree_threshold); });
}

math::vec2i reduced_resolution(const math::vec2i& resolution, std::uint64_t budget)
{
    // Example: 1920×1080 with budget 8192 gives m = 8192 and columns = √(8192·1920/1080) ≈ 120.7.
    // The film is 120×67, at most the budget; m is also capped by the pixel count.
    const double m = double(std::min<std::uint64_t>(std::uint64_t(resolution.x) * std::uint64_t(resolution.y), budget));
    const double columns = std::sqrt(m * resolution.x / resolution.y);
    return {int(columns), int(m / columns)};
}

guided_level_t guided_schedule_t::level(std::uint64_t pass)
{
    static constexpr int depths[] = {2, 4, 8, 16};
    // Passes past 3 keep depth limit 16.
    return {depths[std::min<std::uint64_t>(pass, 3)], 1, 1};
}

void guided_schedule_t::refine_sd_tree(std::uint64_t threshold, guided_pass_hooks_t& hooks)
{
    hooks.refine_sd_tree(threshold, d_tree_threshold);
    trees_built = true;
}

void guided_schedule_t::warm_up(const math::vec2i& resolution, guided_pass_hooks_t& hooks)
{
    hooks.start_over();
    iteration = spp_exponent = iteration_samples = previous_iteration_samples = threshold_exponent = total_samples = 0;
    // Also what the previous run left: a final iteration would keep the warm-up from recording.
    trees_built = new_iteration = final_iteration = full_resolution = false;
    hooks.restore_films();
    // The warm-up renders 4096 samples at one per pixel on a reduced film with depth limit 2, then
    // builds the first trees with threshold 3686.
    hooks.start_film(reduced_resolution(resolution, warm_up_samples));
    hooks.render_tiles(level(0));
    hooks.trace_caustics(0, warm_up_samples, warm_up_caustic_paths);
    refine_sd_tree(warm_up_threshold, hooks);
    total_samples += warm_up_samples;
    hooks.refine_c_tree(0.1f);
    hooks.restore_films();
    // The first sub-pass of this run then opens a new film.
    new_iteration = true;
}

void guided_schedule_t::run(std::uint64_t pass, const math::vec2i& resolution, int quality, guided_pass_hooks_t& hooks)
{
    if (pass == 0)
        warm_up(resolution, hooks);

    const std::uint64_t pixels = std::uint64_t(resolution.x) * std::uint64_t(resolution.y);
    // Full resolution once 8192·2^iteration exceeds half the pixels.
    const double d = std::log2(double(pixels) * 0.5);
    std::uint64_t rendered = 0;
    for (int sub_pass = 0;; ++sub_pass) {
        full_resolution = d < double(iteration + 13);
        // The shift stops before iteration 50 can overflow it; after that the budget is unlimited
        // and reduced_resolution caps it at the pixel count.
        const std::uint64_t budget = iteration < 50 ? reduced_budget << iteration : ~std::uint64_t(0);
        const math::vec2i film = full_resolution ? resolution : reduced_resolution(resolution, budget);
        const std::uint64_t m = std::uint64_t(film.x) * std::uint64_t(film.y);

        // Reduced films draw one sample per pixel and need 4·m samples. At full resolution spp is
        // 2^spp_exponent, capped at 16, and the target is 4·2^spp_exponent·m. At spp_exponent 5
        // that is 8 sub-passes of 16.
        std::uint64_t spp = 1, target = 4 * m;
        if (full_resolution) {
            const std::uint64_t v = std::uint64_t(1) << std::min<std::uint64_t>(spp_exponent, 62);
            spp = std::max<std::uint64_t>(1, std::min<std::uint64_t>(v, 16));
            target = 4 * v * m;
        }
        const std::uint64_t n = spp * m;

        rendered += n;
        // The first sub-pass always runs. A later one ends the call once the call's samples, this
        // sub-pass included, would exceed 8191.
        if (sub_pass > 0 && rendered > sample_ceiling)
            return;

        if (new_iteration) {
            // Final when the samples so far plus twice this iteration's target, per pixel, reach
            // quality; the decision holds for the whole iteration.
            final_iteration = full_resolution && double(total_samples + 2 * target) / double(m) >= double(quality);
            hooks.start_film(film);
            iteration_samples = 0;
            new_iteration = false;
        }

        guided_level_t lvl = level(pass);
        lvl.samples_per_pixel = int(spp);
        hooks.render_tiles(lvl);
        hooks.trace_caustics(pass, n, caustic_paths);
        iteration_samples += n;
        total_samples += n;
        // The C-tree fraction shrinks with the square root of the total: 0.1 at 4096 samples, 0.05
        // at 16384.
        hooks.refine_c_tree(0.1f * std::sqrt(4096.0f / float(total_samples)));

        // Reduced films flush only once this iteration has at least as many samples as the
        // previous one.
        if (full_resolution || iteration_samples >= previous_iteration_samples)
            hooks.flush_films(float(double(iteration_samples) / double(m)));

        if (iteration_samples >= target && !final_iteration) {
            // threshold = 2048·√(2^k): 2048 at k = 0, about 2896 at k = 1.
            const double threshold = 2048.0 * std::sqrt(std::pow(2.0, double(threshold_exponent)));
            refine_sd_tree(static_cast<std::uint64_t>(threshold), hooks);
            new_iteration = true;
            previous_iteration_samples = iteration_samples;
            ++iteration;
            if (full_resolution) {
                // 4·2^spp_exponent exceeds 256 only from spp_exponent 7 on, so the threshold grows
                // from then.
                if (4 * (std::uint64_t(1) << spp_exponent) > 256)
                    ++threshold_exponent;
                ++spp_exponent;
            }
        }
    }
}

} // namespace VORTA_NS::path_guiding
