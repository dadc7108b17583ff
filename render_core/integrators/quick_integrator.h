#pragma once

// The integrator of the five preview renderers (albedo, normal, studio, direct light and
// depth). Every pass traces one camera ray per pixel sample in 16×16 tiles, shades it with
// the mode's short path (quick_shading.h), accumulates into two tiled films and publishes
// their mean. Passes 0 and 1 run at reduced resolution (about 120000 and 320000 pixels,
// 80000 and 260000 in the studio mode) so that a first preview comes at once; pass 2
// renders the requested resolution from cleared films, later passes add to them.

#include "vorta_ns.h"

#include "base/i_filter.h"
#include "base/i_instance.h"
#include "base/i_param.h"
#include "base/i_sampler.h"
#include "integrators/progressive_integrator.h"
#include "integrators/quick_shading.h"
#include "integrators/quick_thread_state.h"
#include "integrators/thread_state.h"
#include "integrators/tiled_film.h"
#include "sampling/pcg32.h"

#include <tbb/blocked_range.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace VORTA_NS {

class quick_integrator_t final : public progressive_integrator_t {
public:
    // The integrator for the map's `_type_`: plexo::key_not_found without one,
    // boost::bad_any_cast when it is not a plexo::ustring, std::runtime_error "Unknown
    // renderer type" for a text that names no quick mode.
    static void create(plexo::iptr<i_integrator_t>& out, const plexo::iptr<i_device_t>& device,
                       const plexo::any_map& params, const plexo::iptr<i_scene_t>& scene);

    // The base's settings; the normal mode keeps its tone scale at 1 whatever the gain.
    void set_params(const plexo::any_map& params, bool& tone_changed) override;
    // Refreshes the camera's rgb sensor after the base's update.
    void update(std::function<void(float, const std::string&)> progress, const plexo::iptr<i_scene_t>& scene,
                const plexo::iptr<i_camera_t>& camera, const vorta::math::vec<int, 2>& resolution, float shutter_open,
                float shutter_close) override;

    quick_mode_t mode() const noexcept { return m_mode; }
    int working_width() const noexcept { return m_width; }
    int working_height() const noexcept { return m_height; }
    // The studio light (studio mode with its picture only), built once with the integrator.
    const plexo::iptr<i_instance_t>& studio_light() const noexcept { return m_studio_light; }
    const plexo::iptr<i_param_t>& environment_texture() const noexcept { return m_environment_texture; }
    const std::vector<environment_sample_t>& light_samples() const noexcept { return m_light_samples; }

    // The working size of a pass at `budget` pixels for a requested width × height: the
    // request when it has no more pixels, else about `budget` pixels with its aspect.
    static vorta::math::vec<int, 2> reduced_resolution(int width, int height, int budget);

protected:
    void render(std::uint64_t pass, tbb::task_group_context& context,
                const std::atomic<std::uint64_t>* cancel) override;

private:
    quick_integrator_t(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                       const plexo::iptr<i_scene_t>& scene);
    ~quick_integrator_t() override;

    void set_working_resolution(int width, int height);
    void choose_pass_values(std::uint64_t pass);
    void clear_films(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel);
    void prepare_light_samples();
    void render_tile(const tbb::blocked_range<int>& range, std::uint64_t pass, std::atomic<int>& tile_counter,
                     const std::atomic<std::uint64_t>* cancel);
    // The tile's camera rays, their hits and the BSDFs at the hits; false when cancelled.
    bool trace_primary(quick_thread_state_t& S, int x0, int y0, int x1, int y1,
                       const std::atomic<std::uint64_t>* cancel, path_context_t& C);
    void publish(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel);
    quick_thread_state_t& thread_state();

    plexo::iptr<i_filter_t> m_filter;
    plexo::iptr<i_sampler_t> m_sampler;
    plexo::iptr<i_sensor_rgb_t> m_sensor;

    std::vector<quick_thread_state_t> m_thread_states;
    tiled_film_t<simd::float4> m_colour; // (sum r, sum g, sum b, sample count + 1e-9)
    tiled_film_t<float> m_alpha;         // sum of alpha
    int m_width = 0, m_height = 0;       // working resolution
    float m_inverse_width = 1, m_inverse_height = 1;
    int m_tiles_across = 0, m_tiles_down = 0, m_tile_count = 0;
    int m_path_length_cap = 32;
    int m_roulette_start = 2;
    float m_occlusion_distance = 1000.0f;
    pcg32_t m_rng;                 // light points, tile order and the slot seed
    std::uint64_t m_slot_seed = 0; // the pass's seed of the tiles' light-slot permutations
    int m_samples_per_tile = 0;
    std::uint64_t m_occlusion_2d = 0, m_light_2d = 0, m_light_1d = 0, m_spare_2d = 0, m_spare_1d = 0;
    std::vector<math::vec2f> m_light_points;
    std::vector<environment_sample_t> m_light_samples;
    std::vector<int> m_tile_order;
    bool m_has_lights = false;
    quick_mode_t m_mode = quick_mode_t::albedo;
    std::int64_t m_schedule_length = 2;
    int m_occlusion_limit = 1, m_light_limit = 1;
    int m_samples_per_pixel = 1, m_occlusion_samples = 1, m_light_samples_per_sample = 1;
    std::vector<int> m_spp_schedule, m_budget_schedule, m_occlusion_schedule, m_light_schedule;
    plexo::iptr<i_param_t> m_environment_texture;
    plexo::iptr<i_instance_t> m_studio_light;
    quick_pass_t m_pass; // what the shading reads, set every pass
};

} // namespace VORTA_NS
