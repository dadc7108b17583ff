/*
 * Drives the quick preview renderers pass by pass. The constructor fixes the per-mode schedules,
 * the sampler arrays and one state per worker. Each pass, render picks the resolution and sample
 * counts, clears the films on the first passes, shuffles the tile order and prepares shared light
 * samples, then renders the tiles in parallel. A tile traces its camera rays in trace_primary and
 * calls shade_sample once per pixel sample, summing into the colour and alpha films. publish
 * writes their mean into the render buffer under its mutex. m_pass, m_light_samples, m_slot_seed
 * and m_tile_order are written before the parallel loop and only read inside it.
 */
#include "integrators/quick_integrator.h"

#include "base/i_material.h"
#include "base/path_media.h"
#include "ids.h"
#include "integrators/quick_studio_light.h"
#include "integrators/ray_differentials.h"
#include "integrators/tile_rays.h"
#include "params/graph_params.h"
#include "params/param_access.h"
#include "sampling/blackman_harris_filter.h"
#include "sampling/ld_sampler.h"
#include "sampling/sample_patterns.h"
#include "sys/check.h"

#include "render_api/params.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace VORTA_NS {

using simd::float4;

namespace {

// render_tile finds a pixel's place in its tile with x & 15 and y & 15, which matches only while
// tile_size is 16.
constexpr int tile_size = 16;
constexpr int tile_pixels = tile_size * tile_size;
constexpr int sampler_seed = 27;     // the first start's sequence, drawn again at every restart
constexpr float empty_count = 1e-9f; // sample count of a cleared pixel: a mean never divides by 0

float reciprocal(float x) noexcept { return simd::rcp(float4(x)).x(); }

// Only the three colour channels are checked; render_tile replaces the fourth with 1 when it adds
// the sample.
bool has_nan(const float4& c) noexcept { return std::isnan(c.x()) || std::isnan(c.y()) || std::isnan(c.z()); }

} // namespace

// The constructor is private, so this factory is the way to make the integrator; quick_mode_of
// throws inside the constructor for an unknown type.
void quick_integrator_t::create(plexo::iptr<i_integrator_t>& out, const plexo::iptr<i_device_t>& device,
                                const plexo::any_map& params, const plexo::iptr<i_scene_t>& scene)
{
    out = plexo::iptr<i_integrator_t>(new quick_integrator_t(device, params, scene));
}

quick_integrator_t::quick_integrator_t(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                                       const plexo::iptr<i_scene_t>& scene)
    : progressive_integrator_t(device, params, scene)
{
    // The filter must exist before the sampler, which is created from it.
    blackman_harris_filter_t::create(m_filter, 3.0f);
    m_mode = quick_mode_of(get_param<plexo::ustring>(params, graph_params::_type_));
    ld_sampler_t::create(m_sampler, m_filter, sampler_seed);

    // These are the defaults: budgets for the reduced passes 0 and 1, and one sample per pixel,
    // occlusion ray and light sample. choose_pass_values falls back to each schedule's last entry
    // past the indexed passes.
    m_budget_schedule = {120000, 320000};
    m_spp_schedule = {1, 1, 1};
    m_occlusion_schedule = {1, 1, 1};
    m_light_schedule = {1, 1, 1};
    if (m_mode == quick_mode_t::studio) {
        m_light_limit = 4;
        m_budget_schedule = {80000, 260000};
        m_light_schedule = {4, 4, 4};
        // The studio light depends on nothing but its picture: it is made once, here.
        m_environment_texture = load_preview_environment(find_preview_environment(scene.get()));
        m_studio_light = make_studio_light(m_environment_texture);
    }

    // The arrays are sized from the limits as they stand here, so the studio limit of 4 must be
    // set first. choose_pass_values clamps each pass's counts to the same limits, so a sample
    // never asks for more values than were requested.
    m_occlusion_2d = m_sampler->request_2d_array(std::uint64_t(m_occlusion_limit));
    m_light_2d = m_sampler->request_2d_array(std::uint64_t(m_light_limit));
    m_light_1d = m_sampler->request_1d_array(std::uint64_t(m_light_limit));
    m_spare_2d = m_sampler->request_2d_array(std::uint64_t(m_light_limit));
    m_spare_1d = m_sampler->request_1d_array(std::uint64_t(m_light_limit));

    // There is at least one state, with enough states for thread_count_a and for the arena's
    // concurrency at construction. render adds states if the arena has grown since.
    const int workers = std::max({thread_count_a, tbb::this_task_arena::max_concurrency(), 1});
    m_thread_states.resize(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        quick_thread_state_t& S = m_thread_states[std::size_t(i)];
        // Worker i's rng stream and sampler clone depend on i alone. The randomness that matters
        // per tile is reseeded in render_tile.
        S.rng.seed_index(i + 1);
        S.sample_pool = std::make_shared<sys::sample_pool>();
        S.sampler = m_sampler->clone(7 * i + 27);
    }
    // The films are sized for the full resolution until the first pass chooses its own size.
    set_working_resolution(resolution[0], resolution[1]);
}

quick_integrator_t::~quick_integrator_t() = default;

void quick_integrator_t::set_params(const plexo::any_map& params, bool& tone_changed)
{
    progressive_integrator_t::set_params(params, tone_changed);
    // Only a tone change in the normal mode needs work here. The other modes get their scale
    // written by the next publish.
    if (!tone_changed || m_mode != quick_mode_t::normal)
        return;
    // Normals are shown as they are: gain and scale never apply to them.
    auto& buffer = *render_buffer;
    // The buffer is shared with its readers, so the scale is written under its mutex, as publish
    // does.
    std::lock_guard lock(buffer.mutex);
    std::fill(std::begin(buffer.scale), std::end(buffer.scale), 1.0f);
}

void quick_integrator_t::update(std::function<void(float, const std::string&)> progress,
                                const plexo::iptr<i_scene_t>& scene_, const plexo::iptr<i_camera_t>& camera,
                                const vorta::math::vec<int, 2>& resolution_, float open, float close)
{
    progressive_integrator_t::update(std::move(progress), scene_, camera, resolution_, open, close);
    // This is null when the camera has no rgb sensor; render_tile then leaves every tile as
    // cleared.
    m_sensor = plexo::iptr<i_sensor_rgb_t>::query(camera, iid_sensor_rgb);
}

// m is the smaller of the pixel count, computed in long long, and the budget. w =
// sqrt(m·width/height) keeps the aspect, and the height is m/w. For 1920×1080 at 120000: w =
// sqrt(213333.3) ≈ 461.9, which truncates to 461, and 120000/461.9 ≈ 259.8 gives 259. A request of
// 300×200 (60000 pixels) comes back as 300×200.
vorta::math::vec<int, 2> quick_integrator_t::reduced_resolution(int width, int height, int budget)
{
    const double m = double(std::min<long long>((long long)width * height, budget));
    const double w = std::sqrt(m * width / height);
    return {int(w), int(m / w)};
}

void quick_integrator_t::set_working_resolution(int width, int height)
{
    m_width = width;
    m_height = height;
    // The inverses turn film positions into [0,1] coordinates for the ray source and for the
    // background lookup in shading.
    m_inverse_width = reciprocal(float(width));
    m_inverse_height = reciprocal(float(height));
    m_colour.resize(width, height);
    m_alpha.resize(width, height);
    // The tile counts come from the colour film, so clearing, rendering and publishing agree on
    // its layout.
    m_tiles_across = m_colour.tiles_across();
    m_tiles_down = m_colour.tiles_down();
    m_tile_count = m_colour.tile_count();
}

// Each value starts at its schedule's last entry. Passes below m_schedule_length (0 and 1) take
// their own entries, clamped to the sampler limits, and a budgeted size. Pass 2 returns to the
// full resolution. Later passes keep whatever size they find.
void quick_integrator_t::choose_pass_values(std::uint64_t pass)
{
    m_samples_per_pixel = m_spp_schedule.back();
    m_occlusion_samples = m_occlusion_schedule.empty() ? 0 : m_occlusion_schedule.back();
    m_light_samples_per_sample = m_light_schedule.empty() ? 0 : m_light_schedule.back();
    if (pass < std::uint64_t(m_schedule_length)) {
        const std::size_t i = std::size_t(pass);
        m_samples_per_pixel = m_spp_schedule[i];
        m_occlusion_samples = std::min(m_occlusion_limit, m_occlusion_schedule[i]);
        m_light_samples_per_sample = std::min(m_light_limit, m_light_schedule[i]);
        // A pass without a budget entry renders at the full resolution.
        const auto size = i < m_budget_schedule.size()
                              ? reduced_resolution(resolution[0], resolution[1], m_budget_schedule[i])
                              : resolution;
        set_working_resolution(size[0], size[1]);
    } else if (pass == std::uint64_t(m_schedule_length)) {
        set_working_resolution(resolution[0], resolution[1]);
    }
}

quick_thread_state_t& quick_integrator_t::thread_state()
{
    return m_thread_states[std::size_t(tbb::this_task_arena::current_thread_index())];
}

// The range is ignored: with grain 1 and the simple partitioner, each chunk takes the next tile
// index from the counter. A chunk that sees a cancel skips its tile.
void quick_integrator_t::clear_films(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
{
    std::atomic<int> counter{0};
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_tile_count, 1),
        [&](const tbb::blocked_range<int>&) {
            if (cancel && cancel->load(std::memory_order_acquire) != 0)
                return;
            const int t = counter++;
            // The count starts at empty_count, so publish never takes the reciprocal of 0. A pixel
            // with no samples publishes as 0.
            m_colour.clear_tile(t, float4(0.0f, 0.0f, 0.0f, empty_count));
            m_alpha.clear_tile(t, 0.0f);
        },
        tbb::simple_partitioner(), context);
}

// Only studio (its built light) and dl (the scene's object 0) get environment samples; in the
// other modes both vectors stay empty. There is one group of m_light_samples_per_sample points for
// each slot of a tile, so m_samples_per_tile must be set before this call. For example, studio at
// 1 spp makes 4 × 256 = 1024 points.
void quick_integrator_t::prepare_light_samples()
{
    m_light_points.clear();
    m_light_samples.clear();
    i_instance_t* light = nullptr;
    if (m_mode == quick_mode_t::studio)
        light = m_studio_light.get();
    else if (m_mode == quick_mode_t::dl)
        light = scene->get_object(0).get();
    // The first worker's pool serves as scratch on the calling thread and is reset once the
    // samples are filled.
    sys::sample_pool& pool = *m_thread_states.front().sample_pool;
    if (light && m_light_samples_per_sample > 0) {
        const auto group = std::uint64_t(m_light_samples_per_sample);
        const auto groups = std::uint64_t(m_samples_per_tile);
        m_light_points.resize(group * groups);
        make_sample_pattern(group, groups, m_light_points.data(), m_rng);
        m_light_samples.resize(m_light_points.size());
        fill_environment_samples(*light, m_light_points.data(), m_light_points.size(), m_light_samples.data(), pool);
    }
    pool.reset();
}

void quick_integrator_t::render(std::uint64_t pass, tbb::task_group_context& context,
                                const std::atomic<std::uint64_t>* cancel)
{
    // Occlusion rays reach a fifth of the scene's diagonal. A box from (0,0,0) to (3,4,0) has a
    // diagonal of 5, giving 1. An infinite or NaN diagonal falls back to 1000.
    const scene_bounds_t& box = scene->get_bounds();
    const float4 diagonal = box.max - box.min;
    const float length = std::sqrt(simd::dot3(diagonal, diagonal));
    m_occlusion_distance = std::isfinite(length) ? 0.2f * length : 1000.0f;
    m_has_lights = scene->has_lights();
    // A restart draws what the first start drew, so an edit and its undo end in the same
    // picture.
    if (pass == 0) {
        // Both the rng and the master sampler return to their first state, so the tile order,
        // light points and slot seed repeat.
        m_rng = pcg32_t{};
        m_sampler = m_sampler->clone(sampler_seed);
    }

    choose_pass_values(pass);
    // Passes 0, 1 and 2 each start a new working size, so they clear. Later passes add to the
    // films of pass 2.
    if (pass <= std::uint64_t(m_schedule_length))
        clear_films(context, cancel);
    // A tile has 256 pixels times the samples per pixel slots, for example 256 at 1 spp. This
    // count sizes the light samples and the slot permutations.
    m_samples_per_tile = tile_pixels * m_samples_per_pixel;

    // The order is reshuffled every pass from m_rng; render_tile claims positions in it through
    // tile_counter.
    m_tile_order.resize(std::size_t(m_tile_count));
    std::iota(m_tile_order.begin(), m_tile_order.end(), 0);
    shuffle(m_tile_order.begin(), m_tile_order.end(), m_rng);

    // thread_state indexes by current_thread_index, so each index the arena can now hand out needs
    // a state.
    const int workers = tbb::this_task_arena::max_concurrency();
    for (int i = int(m_thread_states.size()); i < workers; ++i) {
        quick_thread_state_t S;
        S.rng.seed_index(i + 1);
        S.sample_pool = std::make_shared<sys::sample_pool>();
        S.sampler = m_sampler->clone(7 * i + 27);
        m_thread_states.push_back(std::move(S));
    }
    prepare_light_samples();
    // There is one seed per pass, which each tile combines with its own index.
    m_slot_seed = m_rng.next_uint64();
    m_sampler->prepare(tile_pixels, std::uint64_t(m_samples_per_pixel));

    // m_pass is filled once, before the loop; shade_sample only reads it.
    m_pass.scene = scene.get();
    m_pass.mode = m_mode;
    m_pass.inverse_width = m_inverse_width;
    m_pass.inverse_height = m_inverse_height;
    m_pass.has_lights = m_has_lights;
    m_pass.occlusion_samples = m_occlusion_samples;
    m_pass.occlusion_distance = m_occlusion_distance;
    m_pass.path_length_cap = m_path_length_cap;
    m_pass.roulette_start = m_roulette_start;

    std::atomic<int> tile_counter{0};
    // This uses the same scheme as clear_films: each chunk renders the next entry of m_tile_order,
    // whatever its range.
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_tile_count, 1),
        [&](const tbb::blocked_range<int>& range) { render_tile(range, pass, tile_counter, cancel); },
        tbb::simple_partitioner(), context);
    m_sampler->end_pass();

    // Publishing happens after a cancel too, and publish itself checks cancel row by row.
    publish(context, cancel);
    // Only full-resolution passes enter the statistics, so the reduced previews never count.
    // pass_pixels is tiles × slots, with edge tiles counted as full.
    if (m_width == resolution[0] && m_height == resolution[1]) {
        pass_pixels = std::uint64_t(m_tile_count) * std::uint64_t(m_samples_per_tile);
        pass_samples += std::uint64_t(m_samples_per_pixel);
    }
}

// This renders one tile claimed from tile_counter. Index j runs over the tile's slots in pixel
// order and picks the ray, hit and BSDF made by trace_primary, together with the sampler's filter
// offset, lens and time values and the light slot.
void quick_integrator_t::render_tile(const tbb::blocked_range<int>&, std::uint64_t, std::atomic<int>& tile_counter,
                                     const std::atomic<std::uint64_t>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_acquire) != 0; };
    if (cancelled())
        return;
    quick_thread_state_t& S = thread_state();
    S.sensor = m_sensor;
    // The tile is claimed before the sensor check, so each chunk still takes a distinct tile.
    const std::size_t next = std::size_t(tile_counter++);
    VORTA_DCHECK(next < m_tile_order.size());
    const int t = m_tile_order[next];
    VORTA_DCHECK(t >= 0 && t < m_tile_count);
    if (!S.sensor)
        return; // no camera: nothing to trace, the films stay as cleared

    sys::sample_pool& pool = *S.sample_pool;
    path_context_t C;
    C.pool = &pool;
    C.sampler = S.sampler.get();
    C.media = path_media_t::create(pool, scene->get_medium().get());

    // Tile t sits at column t % m_tiles_across and row t / m_tiles_across. x1 and y1 are inclusive
    // and clipped to the working size. For example, at width 461 with 29 tiles across, tile 28
    // spans x 448..460.
    const int x0 = (t % m_tiles_across) * tile_size, y0 = (t / m_tiles_across) * tile_size;
    const int x1 = std::min(x0 + tile_size, m_width) - 1, y1 = std::min(y0 + tile_size, m_height) - 1;
    // The tile's light slots and sampler values follow from the pass and the tile alone,
    // whichever worker renders it.
    S.rng.seed_item(m_slot_seed, std::uint64_t(t));
    // The permutation maps slot j to a group of m_light_samples_per_sample entries, in an order
    // fixed by the pass and the tile.
    S.slot_permutation.resize(std::size_t(m_samples_per_tile));
    std::iota(S.slot_permutation.begin(), S.slot_permutation.end(), 0);
    shuffle(S.slot_permutation.begin(), S.slot_permutation.end(), S.rng);
    i_sampler_t& sampler = *S.sampler;
    sampler.start_tile(t % m_tiles_across, tile_size, y0);
    // A cancel during ray preparation abandons the tile; the pool is reset so its allocations are
    // released.
    if (!trace_primary(S, x0, y0, x1, y1, cancel, C)) {
        pool.reset();
        return;
    }

    const math::vec2f* offsets = sampler.get_filter_offsets();
    const math::vec2f* lens = sampler.get_lens_samples();
    const float* times = sampler.get_time_samples();
    float4* colour = m_colour.tile(t);
    float* alpha = m_alpha.tile(t);
    quick_path_state_t P;
    std::size_t j = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (cancelled()) {
                pool.reset();
                return;
            }
            // This is the pixel's index among its tile's 256 entries, since the films store pixels
            // tile by tile.
            const std::size_t pixel = std::size_t(y & 15) * tile_size + std::size_t(x & 15);
            for (int k = 0; k < m_samples_per_pixel; ++k, ++j) {
                sampler.start_sample();
                S.film_position = {float(x) + 0.5f + offsets[j].x, float(y) + 0.5f + offsets[j].y};
                S.lens_sample = lens[j];
                S.time_sample = times[j];
                // With 4 samples per slot, permutation value 10 points at entries 40..43.
                S.light_samples = m_light_samples.empty()
                                      ? nullptr
                                      : m_light_samples.data() + std::size_t(m_light_samples_per_sample) *
                                                                     std::size_t(S.slot_permutation[j]);
                S.occlusion_2d = sampler.get_2d_array(m_occlusion_2d);
                S.light_2d = sampler.get_2d_array(m_light_2d);
                S.light_1d = sampler.get_1d_array(m_light_1d);
                S.spare_2d = sampler.get_2d_array(m_spare_2d);
                S.spare_1d = sampler.get_1d_array(m_spare_1d);
                S.radiance = float4(0.0f);
                S.alpha = 0;

                // shade_sample reads the slot's ray, hit and BSDF and leaves its result in
                // S.radiance and S.alpha.
                shade_sample(m_pass, S, P, C, j);

                // NaN samples are dropped; infinite ones are kept.
                if (!has_nan(S.radiance))
                    colour[pixel] += float4(S.radiance.x(), S.radiance.y(), S.radiance.z(), 1.0f);
                // publish divides this sum by the colour film's count; alpha keeps no count of its
                // own.
                if (!std::isnan(S.alpha))
                    alpha[pixel] += S.alpha;
                sampler.end_sample();
            }
        }
    // Only a finished tile reaches end_tile; the early returns reset the pool themselves.
    sampler.end_tile();
    pool.reset();
}

// prepare_tile_rays fills S.work with the tile's rays and hits. Each hit's footprint is set from
// its differentials before its BSDF is made from the hit record. Hits with inst_id 0 or no
// material keep a null BSDF, which shading treats as having no lobes.
bool quick_integrator_t::trace_primary(quick_thread_state_t& S, int x0, int y0, int x1, int y1,
                                       const std::atomic<std::uint64_t>* cancel, path_context_t& C)
{
    tile_ray_source_t source;
    source.scene = scene.get();
    source.sensor = S.sensor.get();
    source.sampler = S.sampler.get();
    source.inverse_width = m_inverse_width;
    source.inverse_height = m_inverse_height;
    source.samples_per_pixel = std::uint64_t(m_samples_per_pixel);
    source.samples_per_tile = std::uint64_t(m_samples_per_tile);
    const std::uint64_t count = prepare_tile_rays(source, {x0, y0, x1, y1}, S.work, cancel);
    if (cancel && cancel->load(std::memory_order_acquire) != 0)
        return false;

    // assign replaces every pointer from the previous tile, so a slot never sees another tile's
    // BSDF.
    S.bsdf_pointers.assign(std::size_t(count), nullptr);
    for (std::size_t j = 0; j < count; ++j) {
        RTCRayHit& ray = S.work.rays[j];
        surface_record_t& hit = S.work.hits[j];
        footprint_from_differentials(ray, S.work.differentials[j], hit);
        if (hit.inst_id != 0 && hit.material)
            S.bsdf_pointers[j] = hit.material->make_bsdf(ray.ray, hit, C);
    }
    return true;
}

// Under the buffer mutex, this writes the working size, the tone settings and each pixel's mean:
// its sums times the reciprocal of the count. For example, sums (2, 4, 6, alpha 4) over 4 samples
// publish as (0.5, 1, 1.5, 1).
void quick_integrator_t::publish(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
{
    auto& buffer = *render_buffer;
    std::lock_guard lock(buffer.mutex);
    buffer.stamp = vorta::steady_now_ns();
    buffer.width = m_width;
    buffer.height = m_height;
    // The normal mode keeps its [0,1]-mapped normals unscaled. The other modes scale each colour
    // channel by gain times scale, and alpha's scale stays 1.
    if (m_mode == quick_mode_t::normal) {
        std::fill(std::begin(buffer.scale), std::end(buffer.scale), 1.0f);
    } else {
        buffer.scale[0] = gain * scale[0];
        buffer.scale[1] = gain * scale[1];
        buffer.scale[2] = gain * scale[2];
        buffer.scale[3] = 1.0f;
    }
    buffer.gamma = gamma;
    buffer.pixels.resize(std::size_t(m_width) * std::size_t(m_height));
    tbb::parallel_for(
        tbb::blocked_range<int>(0, m_height),
        [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                if (cancel && cancel->load(std::memory_order_acquire) != 0)
                    return;
                // The buffer is row-major at the working width while the films are tiled, hence
                // index(x, y).
                auto* out = buffer.pixels.data() + std::size_t(y) * std::size_t(m_width);
                for (int x = 0; x < m_width; ++x) {
                    const std::size_t i = m_colour.index(x, y);
                    const float4 c = m_colour[i];
                    const float r = reciprocal(c.w());
                    out[x] = {c.x() * r, c.y() * r, c.z() * r, m_alpha[i] * r};
                }
            }
        },
        context);
}

} // namespace VORTA_NS
