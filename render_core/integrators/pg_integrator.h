#pragma once

// The integrator of the "gi renderer": a progressive, tile-based path tracer. Each pass
// sweeps the film in 16×16 tiles taken in a random order from an atomic counter by the
// oneTBB workers (in the renderer's task-group context), traces one path per sample with
// the path tracing kernel, accumulates into the tiled films and flushes them, denoised,
// into the render buffer.
//
// Scenes with lights run the guided schedule, scenes without the plain one. The plain
// schedule renders a preview of about 15000 pixels in pass 0 and doubles the pixel count
// every pass until half the image is reached, then renders at full resolution, one sample
// per pixel per pass; every change of resolution restarts the accumulation.

#include "vorta_ns.h"

#include "base/i_filter.h"
#include "base/i_sampler.h"
#include "camera/i_sensor.h"
#include "guiding/c_tree.h"
#include "guiding/guided_schedule.h"
#include "guiding/sd_tree.h"
#include "integrators/denoiser.h"
#include "integrators/film_set.h"
#include "integrators/path_state.h"
#include "integrators/path_tracing_kernel.h"
#include "integrators/progressive_integrator.h"
#include "integrators/thread_state.h"
#include "math/vec.h"
#include "sampling/pcg32.h"
#include "sys/aligned.h"
#include "sys/parallel_array.h"

#include <tbb/blocked_range.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace VORTA_NS {

struct i_instance_t;

class pg_integrator_t : public progressive_integrator_t {
public:
    // A new integrator holding one reference, for the renderer's factory.
    static void create(plexo::iptr<i_integrator_t>& out, const plexo::iptr<i_device_t>& device,
                       const plexo::any_map& params, const plexo::iptr<i_scene_t>& scene);

    // The base's camera medium stack, then the camera's rgb sensor for the passes.
    void update(std::function<void(float, const std::string&)> progress, const plexo::iptr<i_scene_t>& scene,
                const plexo::iptr<i_camera_t>& camera, const vorta::math::vec<int, 2>& resolution, float shutter_open,
                float shutter_close) override;

    // The pass resolution of the plain schedule: the requested resolution once half its
    // pixels fit the pass budget 15000·2^pass, else a reduced one with the same aspect.
    vorta::math::vec<int, 2> plain_resolution(std::uint64_t pass) const;

    int film_width() const noexcept { return films.width(); }
    int film_height() const noexcept { return films.height(); }
    film_set_t& get_films() noexcept { return films; }
    // Which estimators add light (MIS unless a test asks for one of them alone).
    void set_light_strategy(light_strategy_t strategy) noexcept { light_strategy = strategy; }
    std::uint64_t get_pass_pixels() const noexcept { return pass_pixels; }
    int get_pass_depth_limit() const noexcept { return pass_depth_limit; }
    int get_pass_probe_count() const noexcept { return pass_probe_count; }
    // Wall time spent in the parallel tile sweeps since the integrator was made (the rest of
    // a pass is the serial and between-sweep work): what the render-loop benchmark splits by.
    std::int64_t get_tile_time_ns() const noexcept { return tile_time_ns; }

    // "sd tree" and "c tree": snapshots of the path-guiding trees (none before the first
    // guided pass).
    bool get_object(const plexo::ustring& name, plexo::iptr<vorta::i_object_t>& out) override;
    const path_guiding::guided_schedule_t& get_guided_schedule() const noexcept { return guided; }
    // Off: directions come from the BSDFs alone while the trees still learn (for measuring
    // what guiding gains).
    void set_guided_sampling(bool on) noexcept { guided_sampling = on; }
    std::shared_ptr<const path_guiding::sd_tree_t> get_sd_tree() const { return sd_tree; }
    std::shared_ptr<const path_guiding::c_tree_t> get_c_tree() const { return c_tree; }

protected:
    pg_integrator_t(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                    const plexo::iptr<i_scene_t>& scene);
    ~pg_integrator_t() override;

    void render(std::uint64_t pass, tbb::task_group_context& context,
                const std::atomic<std::uint64_t>* cancel) override;
    virtual void render_guided(std::uint64_t pass, tbb::task_group_context& context,
                               const std::atomic<std::uint64_t>* cancel);
    virtual void render_plain(std::uint64_t pass, tbb::task_group_context& context,
                              const std::atomic<std::uint64_t>* cancel);

    // One sweep over all tiles of the current film at `level`.
    void render_tiles(const pass_level_t& level, tbb::task_group_context& context,
                      const std::atomic<std::uint64_t>* cancel);
    void render_tile(const tbb::blocked_range<int>& range, std::uint64_t samples_per_pixel,
                     std::atomic<int>& tile_counter, const std::atomic<std::uint64_t>* cancel);

    void flush_films(bool final, float samples_per_pixel, tbb::task_group_context& context,
                     const std::atomic<std::uint64_t>* cancel);

    // The settings the kernel reads during the sweep.
    path_tracing_pass_t kernel_pass() const;

    static constexpr int tile_size = 16;
    static constexpr int probe_ray_cap = 16;
    static constexpr int path_length_cap = 32;
    static constexpr int roulette_start = 2;

    plexo::iptr<i_filter_t> filter;
    plexo::iptr<i_sampler_t> sampler;
    plexo::iptr<i_sensor_rgb_t> sensor;

    std::vector<thread_state_t> thread_states;
    std::vector<path_state_t> path_states;
    emitter_medium_map_t emitter_media{8};
    film_set_t films;

    float probe_ray_length = 1000.0f;
    pcg32_t pass_rng;
    std::uint64_t slot_seed = 0; // the sweep's seed of the tiles' light-slot permutations
    int samples_per_tile = 0;
    // Sampler arrays: probe 2-D (16), bounce 2-D a, 1-D a, 2-D b, 1-D b, 1-D c, 1-D d (32 each).
    std::array<std::uint64_t, 7> array_handles{};
    // Written whole every sweep; ordinary pages, since they grow between sweeps (sys/parallel_array.h).
    sys::parallel_array<math::vec2f, sys::page_kind::ordinary> light_points;
    sys::parallel_array<environment_sample_t, sys::page_kind::ordinary> light_samples;
    std::vector<int> tile_order;
    std::vector<std::int64_t> tile_cost; // wall time of each tile in the last sweep (ns)
    int tile_cost_width = -1, tile_cost_height = -1;
    int pass_probe_count = 0;
    int pass_depth_limit = 0;
    std::int64_t tile_time_ns = 0;
    bool has_lights = false;
    bool full_resolution = false; // the guided schedule renders at full resolution (denoiser quality)
    light_strategy_t light_strategy = light_strategy_t::mis;

    // Path guiding: the trees (made at the guided pass 0) and the guided schedule's state.
    std::shared_ptr<path_guiding::sd_tree_t> sd_tree;
    std::shared_ptr<path_guiding::c_tree_t> c_tree;
    path_guiding::guided_schedule_t guided;
    bool guided_sampling = true;
    std::mutex trees_mutex;                   // guards the two pointers: get_object reads them on other threads
    static constexpr int sd_tree_max_mb = -1; // no memory cap

private:
    class guided_hooks_t; // the guided schedule's view of this integrator
    void trace_caustics(std::uint64_t pass, tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel,
                        std::uint64_t samples, std::uint64_t path_budget);

    // One state per arena slot (at least `count`), each with its sampler clone and pools.
    void ensure_thread_states(std::size_t count);
    void order_tiles();
    void sample_environment(tbb::task_group_context& context);
    void sample_environment_range(i_instance_t& environment, sys::sample_pool& pool, std::size_t first,
                                  std::size_t last);
    // The state slot of the calling worker (slot 0 outside the arena's range).
    std::size_t worker_slot() const noexcept;
};

} // namespace VORTA_NS
