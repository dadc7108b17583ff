/*
 * Renders progressive passes by sweeping the film tile by tile in parallel, choosing the guided or
 * the plain schedule by whether the scene has lights. The plain schedule sizes the film for the
 * pass, runs one sweep with that pass's depth and probe limits, then flushes the films into the
 * render buffer. Each sweep draws its light points, environment records and tile order from the
 * pass generator, and oneTBB workers then take tile indices from an atomic counter. Each worker
 * uses the thread and path state of its arena slot, with its own sampler clone and pools, so those
 * states must exist before a sweep starts. Tile times measured in one sweep set the order of the
 * next sweep over a film of the same size.
 */
#include "integrators/pg_integrator.h"

#include "base/i_instance.h"
#include "base/i_scene.h"
#include "base/light_calls.h"
#include "base/path_media.h"
#include "ids.h"
#include "integrators/tile_rays.h"
#include "sampling/blackman_harris_filter.h"
#include "sampling/ld_sampler.h"
#include "sampling/sample_patterns.h"
#include "sys/check.h"

#include "render_api/params.h"
#include "render_api/render_stats.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace VORTA_NS {

using simd::float4;

namespace {

constexpr float filter_radius = 2.0f;
constexpr int sampler_seed = 27;
constexpr int light_points_per_slot = 32; // one pre-sampled light point per bounce
// Pixel budget of plain pass 0, doubled each pass by plain_resolution: pass 2 allows 60000 pixels.
constexpr double plain_budget = 15000.0;

// (depth limit, probe count, samples per pixel) of the plain passes 0, 1, 2 and 3 on.
constexpr pass_level_t plain_levels[4] = {{2, 1, 1}, {4, 4, 1}, {8, 8, 1}, {16, 16, 1}};

// The filter is shared by the sampler made in the constructor and by every clone of it.
plexo::iptr<i_filter_t> make_filter()
{
    plexo::iptr<i_filter_t> f;
    blackman_harris_filter_t::create(f, filter_radius);
    return f;
}

} // namespace

void pg_integrator_t::create(plexo::iptr<i_integrator_t>& out, const plexo::iptr<i_device_t>& device,
                             const plexo::any_map& params, const plexo::iptr<i_scene_t>& scene)
{
    // The constructor is protected, so this factory is how callers get an instance; the new object
    // is handed out through its integrator interface.
    out = plexo::iptr<i_integrator_t>(static_cast<i_integrator_t*>(new pg_integrator_t(device, params, scene)));
}

// The base is built before the members, so resolution already holds the requested size when films
// is sized from it.
pg_integrator_t::pg_integrator_t(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                                 const plexo::iptr<i_scene_t>& scene)
    : progressive_integrator_t(device, params, scene), filter(make_filter()), films(resolution[0], resolution[1])
{
    ld_sampler_t::create(sampler, filter, sampler_seed);
    // The seven arrays are requested before ensure_thread_states clones the sampler; the handles
    // are read back in render_tile, slot 0 for probe rays (probe_ray_cap points) and slots 1 to 6
    // for per-bounce draws (path_length_cap each).
    array_handles[0] = sampler->request_2d_array(probe_ray_cap);
    array_handles[1] = sampler->request_2d_array(path_length_cap);
    array_handles[2] = sampler->request_1d_array(path_length_cap);
    array_handles[3] = sampler->request_2d_array(path_length_cap);
    array_handles[4] = sampler->request_1d_array(path_length_cap);
    array_handles[5] = sampler->request_1d_array(path_length_cap);
    array_handles[6] = sampler->request_1d_array(path_length_cap);
    // At least one state exists, so worker_slot's fallback to slot 0 always has a state.
    ensure_thread_states(std::size_t(std::max(1, thread_count_a)));
}

pg_integrator_t::~pg_integrator_t() = default;

void pg_integrator_t::ensure_thread_states(std::size_t count)
{
    const std::size_t first = thread_states.size();
    // States only grow; slots that already exist keep their generators, pools and sampler clones.
    if (count <= first)
        return;
    thread_states.resize(count);
    // Path states grow with thread states, so any slot index is valid in both vectors.
    path_states.resize(count);
    for (std::size_t i = first; i < count; ++i) {
        thread_state_t& s = thread_states[i];
        // Slot 0 is seeded with index 1, slot 3 with index 4.
        s.rng.seed_index(std::int32_t(i + 1));
        s.pass_pool = std::make_shared<sys::sample_pool>();
        s.sample_pool = std::make_shared<sys::sample_pool>();
        // Slot 0's clone gets seed 27 and slot 2's gets 41.
        s.sampler = sampler->clone(int(7 * i + 27));
    }
}

void pg_integrator_t::update(std::function<void(float, const std::string&)> progress,
                             const plexo::iptr<i_scene_t>& scene_, const plexo::iptr<i_camera_t>& camera,
                             const vorta::math::vec<int, 2>& resolution_, float shutter_open_, float shutter_close_)
{
    progressive_integrator_t::update(std::move(progress), scene_, camera, resolution_, shutter_open_, shutter_close_);
    // Null when the camera has no rgb sensor; render_tile then returns before taking a tile, so no
    // pixels are drawn.
    sensor = plexo::iptr<i_sensor_rgb_t>::query(camera, iid_sensor_rgb);
}

vorta::math::vec<int, 2> pg_integrator_t::plain_resolution(std::uint64_t pass) const
{
    // The pass is capped at 24 to bound the exponent. For 1920×1080, half the pixels is 1036800:
    // pass 6 allows 960000 and gets a reduced grid, pass 7 allows 1920000 and gets full
    // resolution.
    const double budget = plain_budget * std::ldexp(1.0, int(std::min<std::uint64_t>(pass, 24)));
    const double pixels = double(resolution[0]) * double(resolution[1]);
    if (pixels * 0.5 > budget)
        return tile_grid(int(budget));
    return resolution;
}

void pg_integrator_t::render(std::uint64_t pass, tbb::task_group_context& context,
                             const std::atomic<std::uint64_t>* cancel)
{
    const scene_bounds_t& box = scene->get_bounds();
    const float4 diagonal = box.max - box.min;
    // Probes reach a fifth of the scene's bounding-box diagonal: a diagonal of (3, 4, 0) gives
    // probe rays of length 1.
    probe_ray_length = 0.2f * std::sqrt(simd::dot3(diagonal, diagonal));
    // Read every pass, so adding or removing lights switches the schedule at the next pass.
    has_lights = scene->has_lights();
    // A restart draws what the first start drew, so an edit and its undo end in the same
    // picture (guided renders also depend on what the guiding trees learnt).
    if (pass == 0) {
        pass_rng = pcg32_t{};
        // The shared sampler is replaced by a fresh clone at the constructor's seed.
        sampler = sampler->clone(sampler_seed);
    }
    if (has_lights)
        render_guided(pass, context, cancel);
    else
        render_plain(pass, context, cancel);
}

void pg_integrator_t::render_plain(std::uint64_t pass, tbb::task_group_context& context,
                                   const std::atomic<std::uint64_t>* cancel)
{
    const vorta::math::vec<int, 2> size = plain_resolution(pass);
    // Resizing to 0×0 makes the size comparison below fail on pass 0, so the films are always
    // resized and cleared at a restart.
    if (pass == 0)
        films.resize(0, 0);
    films.restore();
    if (size[0] != films.width() || size[1] != films.height()) {
        films.resize(size[0], size[1]);
        films.clear(true, context, cancel);
    }
    films.take();
    // Passes 3 and later all use the last level, {16, 16, 1}.
    render_tiles(plain_levels[std::min<std::uint64_t>(pass, 3)], context, cancel);
    flush_films(true, 1.0f, context, cancel);
}

void pg_integrator_t::render_tiles(const pass_level_t& level, tbb::task_group_context& context,
                                   const std::atomic<std::uint64_t>* cancel)
{
    // The level is clipped to the sampler arrays' caps: a level with 16 probes keeps 16, and a
    // depth of 40 would become 32.
    pass_probe_count = std::min(probe_ray_cap, level.probe_count);
    pass_depth_limit = std::min(path_length_cap, level.depth_limit);
    // At one sample per pixel this is 256 slots per tile.
    samples_per_tile = tile_size * tile_size * level.samples_per_pixel;

    // Each sample slot owns a block of 32 points: 256 slots need 8192 points.
    light_points.resize_for_overwrite(std::size_t(light_points_per_slot) * std::size_t(samples_per_tile));
    // Draws from pass_rng come in a fixed order (pattern, tile shuffle, slot seed), which keeps a
    // pass reproducible from the generator's state.
    make_sample_pattern(light_points_per_slot, std::uint64_t(samples_per_tile), light_points.data(), pass_rng);
    order_tiles();

    // The arena may run more workers than thread_count_a; each arena slot needs its own state
    // before the sweep.
    ensure_thread_states(std::size_t(std::max(1, tbb::this_task_arena::max_concurrency())));
    sample_environment(context);
    slot_seed = pass_rng.next_uint64();
    sampler->prepare(tile_size * tile_size, std::uint64_t(level.samples_per_pixel));

    // With a grain of 1 and simple_partitioner, every range holds one index and calls render_tile
    // once; the range is ignored, and the counter maps each call to the next entry of tile_order.
    std::atomic<int> tile_counter{0};
    const std::uint64_t spp = std::uint64_t(level.samples_per_pixel);
    const std::int64_t sweep_start = vorta::steady_now_ns();
    tbb::parallel_for(
        tbb::blocked_range<int>(0, films.tile_count(), 1),
        [&](const tbb::blocked_range<int>& range) { render_tile(range, spp, tile_counter, cancel); },
        tbb::simple_partitioner(), context);
    // Only the parallel sweep is timed; the setup above and end_pass are not.
    tile_time_ns += vorta::steady_now_ns() - sweep_start;
    sampler->end_pass();

    // Statistics count only full-resolution sweeps, so preview passes leave the reported pixel and
    // sample counts unchanged.
    if (films.width() == resolution[0] && films.height() == resolution[1]) {
        pass_pixels = std::uint64_t(films.tile_count()) * std::uint64_t(samples_per_tile);
        pass_samples += spp;
    }
}

// A random order (which keeps the pass generator's sequence), then the tiles that took
// longest in the previous sweep over the same tiles first: the expensive tiles start
// early and the cheap ones fill the gaps at the end, so that a sweep does not end with one
// worker finishing a slow tile while the others wait. What a tile computes does not depend
// on the order (its sample values follow from the tile); the order only decides in which
// order the guiding trees sum their records. A lone worker has nothing to balance, so it
// keeps the random order: its renders then repeat bit for bit, trees included.
void pg_integrator_t::order_tiles()
{
    const std::size_t count = std::size_t(films.tile_count());
    tile_order.resize(count);
    std::iota(tile_order.begin(), tile_order.end(), 0);
    shuffle(tile_order.begin(), tile_order.end(), pass_rng);
    // A new film size invalidates the costs; the table is zeroed and this sweep keeps the random
    // order.
    if (tile_cost.size() != count || tile_cost_width != films.width() || tile_cost_height != films.height()) {
        tile_cost.assign(count, 0);
        tile_cost_width = films.width();
        tile_cost_height = films.height();
        return;
    }
    if (tbb::this_task_arena::max_concurrency() == 1)
        return;
    // The sort is stable, so tiles with equal cost, such as all zeros, keep their shuffled order.
    std::stable_sort(tile_order.begin(), tile_order.end(),
                     [&](int a, int b) { return tile_cost[std::size_t(a)] > tile_cost[std::size_t(b)]; });
}

// One pre-sampled environment record per light point, made by the environment (instance
// 0); a scene without one leaves the records at their defaults (unusable). Each record
// depends on its light point alone, so the records are made in parallel blocks, each
// worker with its own scratch pool: the same records as one loop would make.
void pg_integrator_t::sample_environment(tbb::task_group_context& context)
{
    light_samples.resize_for_overwrite(light_points.size());
    const plexo::iptr<i_instance_t>& environment = scene->get_object(0);
    // With simple_partitioner, each block holds at most 256 records.
    constexpr std::size_t block = 256;
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, light_points.size(), block),
        [&](const tbb::blocked_range<std::size_t>& range) {
            if (!environment) {
                std::fill(light_samples.begin() + std::ptrdiff_t(range.begin()),
                          light_samples.begin() + std::ptrdiff_t(range.end()), environment_sample_t{});
                return;
            }
            // Each worker's pass pool is reset after its block, so scratch memory lasts only as
            // long as one block.
            sys::sample_pool& pool = *thread_states[worker_slot()].pass_pool;
            sample_environment_range(*environment, pool, range.begin(), range.end());
            pool.reset();
        },
        tbb::simple_partitioner(), context);
}

void pg_integrator_t::sample_environment_range(i_instance_t& environment, sys::sample_pool& pool, std::size_t first,
                                               std::size_t last)
{
    path_context_t context;
    context.pool = &pool;
    for (std::size_t i = first; i < last; ++i) {
        environment_sample_t& s = light_samples[i];
        // The record is reset first, so a failed or zero-density emitter sample leaves a default
        // record rather than one from the previous sweep.
        s = environment_sample_t{};
        surface_record_t surface = environment_scratch_surface();
        const auto d = sample_emitter(environment, float4(0.0f), light_points[i], 0, 0, surface, context);
        if (d && d->direction.pdf > 0) {
            s.direction = d->direction.direction;
            s.density = d->direction.pdf;
            s.value = d->weight;
        }
    }
}

std::size_t pg_integrator_t::worker_slot() const noexcept
{
    // An index outside the arena's states, or a negative one, falls back to slot 0.
    const int index = tbb::this_task_arena::current_thread_index();
    return index >= 0 && std::size_t(index) < thread_states.size() ? std::size_t(index) : 0;
}

path_tracing_pass_t pg_integrator_t::kernel_pass() const
{
    path_tracing_pass_t k;
    k.scene = scene.get();
    k.has_lights = has_lights;
    k.depth_limit = pass_depth_limit;
    k.probe_count = pass_probe_count;
    k.probe_length = probe_ray_length;
    k.clamping = clamping;
    k.path_length_cap = path_length_cap;
    k.roulette_start = roulette_start;
    k.inverse_film_width = films.inverse_width();
    k.inverse_film_height = films.inverse_height();
    k.strategy = light_strategy;
    // kernel_pass is const, but the kernel takes a mutable pointer to the emitter-medium map.
    k.emitter_media = const_cast<emitter_medium_map_t*>(&emitter_media);
    // The guiding fields are set only with lights and a tree; otherwise they keep
    // path_tracing_pass_t's defaults.
    if (has_lights && sd_tree) {
        k.sd_tree = sd_tree.get();
        k.c_tree = c_tree.get();
        k.guided = guided.guided() && guided_sampling;
        k.records = guided.records();
        k.trains = guided.trains_sampling_fraction();
        k.caustic_paths = true;
    }
    return k;
}

void pg_integrator_t::render_tile(const tbb::blocked_range<int>&, std::uint64_t samples_per_pixel,
                                  std::atomic<int>& tile_counter, const std::atomic<std::uint64_t>* cancel)
{
    // Cancellation is polled with a relaxed load before the tile and once per pixel.
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed) != 0; };
    if (cancelled())
        return;
    const std::size_t slot = worker_slot();
    thread_state_t& S = thread_states[slot];
    path_state_t& P = path_states[slot];
    S.sensor = sensor;
    if (!S.sensor)
        return;

    // Each call takes a distinct position in tile_order, whatever range TBB passed.
    const std::size_t next = std::size_t(tile_counter.fetch_add(1));
    VORTA_DCHECK(next < tile_order.size());
    const int t = tile_order[next];
    VORTA_DCHECK(t >= 0 && t < films.tile_count());
    const std::int64_t tile_start = vorta::steady_now_ns();
    tile_bounds_t tile;
    tile.x0 = (t % films.tiles_across()) * tile_size;
    tile.y0 = (t / films.tiles_across()) * tile_size;
    // Edge tiles are clipped: for a film 1000 wide, a tile at x0 = 992 gets x1 = 999, eight
    // columns.
    tile.x1 = std::min(tile.x0 + tile_size, films.width()) - 1;
    tile.y1 = std::min(tile.y0 + tile_size, films.height()) - 1;

    // The tile's light slots, like its sampler values, follow from the sweep and the tile
    // alone, so that no worker's history shows in the image.
    S.rng.seed_item(slot_seed, std::uint64_t(t));
    // Sample j of the tile reads light-point block slot_permutation[j], so the tile's samples
    // share no block.
    S.slot_permutation.resize(std::size_t(samples_per_tile));
    std::iota(S.slot_permutation.begin(), S.slot_permutation.end(), 0);
    shuffle(S.slot_permutation.begin(), S.slot_permutation.end(), S.rng);

    i_sampler_t& sampler_ = *S.sampler;
    sampler_.start_tile(tile.x0, tile_size, tile.y0);
    tile_ray_source_t source;
    source.scene = scene.get();
    source.sensor = S.sensor.get();
    source.sampler = &sampler_;
    source.inverse_width = films.inverse_width();
    source.inverse_height = films.inverse_height();
    source.samples_per_pixel = samples_per_pixel;
    source.samples_per_tile = std::uint64_t(samples_per_tile);
    // Fills the worker's ray workspace for the whole tile before the sampler's per-sample offsets,
    // lens and time arrays are read, all indexed by j.
    prepare_tile_rays(source, tile, S.work, cancel);
    const math::vec2f* offsets = sampler_.get_filter_offsets();
    const math::vec2f* lens = sampler_.get_lens_samples();
    const float* times = sampler_.get_time_samples();

    const path_tracing_pass_t kernel = kernel_pass();
    i_medium_t* vacuum = scene->get_medium().get();
    sys::sample_pool& pool = *S.sample_pool;
    // j runs over the tile's samples in row-major pixel order, k within each pixel, matching the
    // sampler's per-tile arrays.
    std::size_t j = 0;
    for (int y = tile.y0; y <= tile.y1; ++y)
        for (int x = tile.x0; x <= tile.x1; ++x) {
            if (cancelled()) {
                // A cancelled tile still ends the sampler's tile; its cost entry keeps the
                // previous sweep's value.
                sampler_.end_tile();
                return;
            }
            for (std::uint64_t k = 0; k < samples_per_pixel; ++k, ++j) {
                sampler_.start_sample();
                // Pixel centre plus filter offset: x = 5 with offset −0.3 puts the sample at 5.2.
                S.film_position = {float(x) + 0.5f + offsets[j].x, float(y) + 0.5f + offsets[j].y};
                S.lens_sample = lens[j];
                S.time_sample = times[j];
                S.light_samples = light_samples.data() +
                                  std::size_t(light_points_per_slot) * std::size_t(S.slot_permutation[j]);
                S.probe_2d = sampler_.get_2d_array(array_handles[0]);
                S.bounce_2d_a = sampler_.get_2d_array(array_handles[1]);
                S.bounce_1d_a = sampler_.get_1d_array(array_handles[2]);
                S.bounce_2d_b = sampler_.get_2d_array(array_handles[3]);
                S.bounce_1d_b = sampler_.get_1d_array(array_handles[4]);
                S.bounce_1d_c = sampler_.get_1d_array(array_handles[5]);
                S.bounce_1d_d = sampler_.get_1d_array(array_handles[6]);
                // The outputs are reset for each sample; whatever trace_path leaves in them goes
                // to the film.
                S.radiance = float4(0.0f);
                S.alpha = 0;
                S.albedo = float4(0.0f);
                S.normal = float4(0.0f);

                path_context_t C;
                C.pool = &pool;
                // Each path starts in the camera's medium stack built in update.
                C.media = path_media_t::create(pool, vacuum, medium_stack);
                C.sampler = &sampler_;
                trace_path(kernel, S, P, C, j);

                film_sample_t sample;
                sample.radiance = S.radiance;
                sample.albedo = S.albedo;
                sample.normal = S.normal;
                sample.alpha = S.alpha;
                films.accumulate(x, y, sample);
                sampler_.end_sample();
                // Allocations from the sample pool last only as long as one sample.
                pool.reset();
            }
        }
    sampler_.end_tile();
    // Only tiles that finish record a cost, which order_tiles reads in the next sweep.
    tile_cost[std::size_t(t)] = vorta::steady_now_ns() - tile_start;
}

void pg_integrator_t::flush_films(bool final, float samples_per_pixel, tbb::task_group_context& context,
                                  const std::atomic<std::uint64_t>* cancel)
{
    flush_target_t target;
    target.buffer = render_buffer.get();
    target.scale[0] = gain * scale[0];
    target.scale[1] = gain * scale[1];
    target.scale[2] = gain * scale[2];
    // Gain and scale apply to colour only: gain 2 and scale (1, 0.5, 1) give (2, 1, 2, 1).
    target.scale[3] = 1;
    target.gamma = gamma;
    target.denoiser = &denoiser;
    target.full_resolution = full_resolution;
    films.flush(final, samples_per_pixel, target, context, cancel);
}

} // namespace VORTA_NS
