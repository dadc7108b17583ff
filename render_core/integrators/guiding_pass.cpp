// The guided pass of the path-traced integrator: the guided schedule drives the tile
// sweeps, the caustic light paths and the refinement of the SD- and C-trees; the trees are
// handed out as debug snapshots.

#include "integrators/pg_integrator.h"

#include "base/i_scene.h"
#include "guiding/guiding_objects.h"
#include "integrators/caustic_paths.h"

#include <mutex>

namespace VORTA_NS {

namespace {

// Passed to each caustic pass as its roughness threshold.
constexpr float caustic_roughness = 0.2f;

// Copies the scene bounds' min and max corners, component by component, into the guiding box that
// both trees are built over.
path_guiding::guiding_box_t scene_box(const i_scene_t& scene)
{
    const scene_bounds_t& b = scene.get_bounds();
    return {{b.min.x(), b.min.y(), b.min.z()}, {b.max.x(), b.max.y(), b.max.z()}};
}

} // namespace

// Forwards each step of the guided schedule to the integrator, passing on the task group context
// and cancel flag of the render_guided call that builds it on its stack; it holds them by
// reference and pointer, so it must not outlive that call.
class pg_integrator_t::guided_hooks_t final : public path_guiding::guided_pass_hooks_t {
public:
    guided_hooks_t(pg_integrator_t& pg, tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
        : pg(pg), context(context), cancel(cancel)
    {
    }

    // Shrinks the films to 0 x 0 (the film set keeps its largest storage) and replaces both trees
    // with empty ones over the current scene box.
    void start_over() override
    {
        pg.films.resize(0, 0);
        const path_guiding::guiding_box_t box = scene_box(*pg.scene);
        auto sd = std::make_shared<path_guiding::sd_tree_t>(box);
        auto c = std::make_shared<path_guiding::c_tree_t>(box);
        {
            // The new trees are built before the lock, so it is held only for the swap. get_object
            // copies the pair under the same mutex, so a snapshot never mixes an old tree with a
            // new one, and trees it already holds stay alive through its shared pointers.
            std::lock_guard lock(pg.trees_mutex);
            pg.sd_tree = std::move(sd);
            pg.c_tree = std::move(c);
        }
        pg.emitter_media.clear();
    }
    void restore_films() override { pg.films.restore(); }
    void start_film(const math::vec2i& r) override { pg.films.start(r.x, r.y, context, cancel); }
    void render_tiles(const path_guiding::guided_level_t& level) override
    {
        pg.render_tiles({level.depth_limit, level.probe_count, level.samples_per_pixel}, context, cancel);
    }
    void trace_caustics(std::uint64_t pass, std::uint64_t samples, std::uint64_t budget) override
    {
        pg.trace_caustics(pass, context, cancel, samples, budget);
    }
    void refine_sd_tree(std::uint64_t threshold, float d_tree_threshold) override
    {
        path_guiding::refine_sd_tree(*pg.sd_tree, threshold, d_tree_threshold, sd_tree_max_mb);
    }
    void refine_c_tree(float fraction) override
    {
        // The C-tree is refined while its own mutex is held.
        std::lock_guard lock(pg.c_tree->mutex());
        pg.c_tree->refine(fraction, -1);
    }
    void flush_films(float samples_per_pixel) override
    {
        // The schedule's full-resolution setting is copied into the integrator before the flush;
        // this flush is always a final one.
        pg.full_resolution = pg.guided.full_resolution;
        pg.flush_films(true, samples_per_pixel, context, cancel);
    }

private:
    pg_integrator_t& pg;
    tbb::task_group_context& context;
    const std::atomic<std::uint64_t>* cancel;
};

void pg_integrator_t::render_guided(std::uint64_t pass, tbb::task_group_context& context,
                                    const std::atomic<std::uint64_t>* cancel)
{
    // A scene that gained its lights after pass 0 has no trees yet: it starts with the
    // warm-up; one that had them keeps its trees and continues at the current pass.
    guided_hooks_t hooks(*this, context, cancel);
    // The schedule gets the film resolution and quality along with the starting pass.
    guided.run(sd_tree ? pass : 0, {resolution[0], resolution[1]}, quality, hooks);
}

void pg_integrator_t::trace_caustics(std::uint64_t, tbb::task_group_context& context,
                                     const std::atomic<std::uint64_t>* cancel, std::uint64_t samples,
                                     std::uint64_t path_budget)
{
    // The caustic pass gets raw pointers to the integrator's scene, trees, emitter media and light
    // samples, which are used only during the call.
    path_guiding::caustic_pass_t pass;
    pass.scene = scene.get();
    pass.sd_tree = sd_tree.get();
    pass.c_tree = c_tree.get();
    pass.emitter_media = &emitter_media;
    pass.light_samples = light_samples.data();
    pass.light_sample_count = light_samples.size();
    pass.vacuum = scene->get_medium().get();
    pass.roughness_threshold = caustic_roughness;
    pass.path_length_cap = path_length_cap;
    // Each call draws a new seed, which advances pass_rng, so successive caustic passes trace
    // different paths.
    pass.seed = pass_rng.next_uint64();
    path_guiding::trace_caustics(pass, thread_states, context, cancel, samples, path_budget);
}

bool pg_integrator_t::get_object(const plexo::ustring& name, plexo::iptr<vorta::i_object_t>& out)
{
    // Copies of both tree pointers are taken under trees_mutex, so the pair matches one
    // start_over, and the object is built outside the lock.
    std::shared_ptr<const path_guiding::sd_tree_t> sd;
    std::shared_ptr<const path_guiding::c_tree_t> c;
    {
        std::lock_guard lock(trees_mutex);
        sd = sd_tree;
        c = c_tree;
    }
    return path_guiding::get_guiding_object(name, std::move(sd), std::move(c), out);
}

} // namespace VORTA_NS
