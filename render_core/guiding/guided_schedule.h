#pragma once

// The guided pass schedule of the path-traced renderer, in the manner of practical path
// guiding: training iterations that each render into a film image of their own with paths
// guided by the SD-tree built from the previous iterations, while the same paths train the
// tree for the next one. Iterations double their sample budget and start at reduced
// resolution; the iteration expected to reach the quality target is final: it neither
// trains nor refines and keeps accumulating.
//
// The schedule only keeps the counters and decides; the integrator does the work through
// guided_pass_hooks_t.

#include "vorta_ns.h"

#include "math/vec.h"

#include <cstdint>

namespace VORTA_NS::path_guiding {

class sd_tree_t;

// Depth limit, probe count and samples per pixel of one sweep over the tiles.
struct guided_level_t {
    int depth_limit = 2;
    int probe_count = 1;
    int samples_per_pixel = 1;
};

struct guided_pass_hooks_t {
    virtual ~guided_pass_hooks_t() = default;
    // Pass 0: the film size becomes 0×0, new SD- and C-trees replace the old ones over the
    // scene bounds, the emitter medium map is emptied.
    virtual void start_over() = 0;
    virtual void restore_films() = 0;
    virtual void start_film(const math::vec2i& resolution) = 0;
    virtual void render_tiles(const guided_level_t& level) = 0;
    virtual void trace_caustics(std::uint64_t pass, std::uint64_t samples, std::uint64_t path_budget) = 0;
    // Builds, refines and resets the SD-tree (see refine_sd_tree below).
    virtual void refine_sd_tree(std::uint64_t spatial_threshold, float d_tree_threshold) = 0;
    // Refines the C-tree under its mutex.
    virtual void refine_c_tree(float fraction) = 0;
    virtual void flush_films(float samples_per_pixel) = 0;
};

// Under the tree's mutex: every leaf's building d-tree becomes its sampling d-tree, leaves
// heavier than `spatial_threshold` split, and every leaf's building d-tree is reset to the
// refined topology of its sampling d-tree.
void refine_sd_tree(sd_tree_t& tree, std::uint64_t spatial_threshold, float d_tree_threshold, int max_mb);

// The pixel grid for a budget of samples at one sample per pixel, aspect kept.
math::vec2i reduced_resolution(const math::vec2i& resolution, std::uint64_t budget);

class guided_schedule_t {
public:
    static constexpr std::uint64_t warm_up_samples = 4096;
    static constexpr std::uint64_t reduced_budget = 8192; // times 2^iteration
    static constexpr std::uint64_t sample_ceiling = 8191; // of one call after its first sub-pass
    static constexpr std::uint64_t warm_up_threshold = 3686;
    static constexpr float d_tree_threshold = 0.01f;
    static constexpr std::uint64_t warm_up_caustic_paths = 20000;
    static constexpr std::uint64_t caustic_paths = 150000;
    static constexpr std::uint64_t first_training_iteration = 11; // of the sampling fraction

    // One pass at the requested resolution and quality target (samples per pixel).
    void run(std::uint64_t pass, const math::vec2i& resolution, int quality, guided_pass_hooks_t& hooks);

    // What the path kernel asks while a pass runs.
    bool guided() const { return trees_built; }
    bool records() const { return !final_iteration; }
    bool trains_sampling_fraction() const { return trees_built && iteration >= first_training_iteration; }

    static guided_level_t level(std::uint64_t pass);

    bool trees_built = false;
    std::uint64_t iteration = 0;
    std::uint64_t spp_exponent = 0;
    std::uint64_t iteration_samples = 0;
    std::uint64_t previous_iteration_samples = 0;
    std::uint64_t threshold_exponent = 0;
    std::uint64_t total_samples = 0;
    bool new_iteration = false;
    bool final_iteration = false;
    bool full_resolution = false;

private:
    void warm_up(const math::vec2i& resolution, guided_pass_hooks_t& hooks);
    void refine_sd_tree(std::uint64_t threshold, guided_pass_hooks_t& hooks);
};

} // namespace VORTA_NS::path_guiding
