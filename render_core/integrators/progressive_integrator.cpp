/*
 * Holds the loop shared by the progressive integrators. set_params applies parameter changes;
 * resolution, quality and shutter keys restart the accumulation, while scale, gain and gamma
 * republish the tone. update rebuilds the medium stack around the camera. run_pass renders the
 * current pass, records its timing, and advances the pass counter only when the pass is not
 * cancelled. build_medium_stack and toggle find which media enclose the camera from the surfaces
 * that two opposite rays cross.
 */
#include "integrators/progressive_integrator.h"

#include "integrators/camera_media.h"

#include "params/graph_params.h"

#include "render_api/params.h"

#include <boost/any.hpp>

#include <algorithm>

namespace VORTA_NS {

void progressive_integrator_t::set_params(const plexo::any_map& params, bool& tone_changed)
{
    tone_changed = false;
    bool restart_asked = false;
    for (const auto& [key, value] : params) {
        if (key == vorta::params::_resolution_) {
            resolution = boost::any_cast<vorta::math::vec<int, 2>>(value);
            restart_asked = true;
        } else if (key == vorta::params::_quality_) {
            quality = boost::any_cast<int>(value);
            restart_asked = true;
        } else if (key == vorta::params::_shutter_open_) {
            shutter_open = boost::any_cast<float>(value);
            restart_asked = true;
        } else if (key == vorta::params::_shutter_close_) {
            shutter_close = boost::any_cast<float>(value);
            restart_asked = true;
        } else if (key == vorta::params::_clamping_) {
            // Clamping causes no restart; later sweeps read the new value.
            clamping = boost::any_cast<float>(value);
        } else if (key == graph_params::_scale_) {
            scale = boost::any_cast<vorta::math::vec<float, 3>>(value);
            tone_changed = true;
        } else if (key == graph_params::_gain_) {
            gain = boost::any_cast<float>(value);
            tone_changed = true;
        } else if (key == graph_params::_gamma_) {
            gamma = boost::any_cast<float>(value);
            tone_changed = true;
        }
    }
    // Runs once however many restarting keys arrived, after every key has been applied.
    if (restart_asked)
        restart();
    if (tone_changed)
        publish_tone();
}

void progressive_integrator_t::update(std::function<void(float, const std::string&)> progress,
                                      const plexo::iptr<i_scene_t>&, const plexo::iptr<i_camera_t>& camera,
                                      const vorta::math::vec<int, 2>&, float, float)
{
    const std::string text = graph_params::tr("Updating Integrator");
    progress(0, text);
    // The media around the camera: the objects its central ray and the opposite ray both
    // cross enclose it.
    const i_medium_t* vacuum = scene ? scene->get_medium().get() : nullptr;
    std::vector<camera_surface_t> forward, backward;
    if (scene && camera)
        collect_camera_surfaces(*scene, *camera, forward, backward);
    medium_stack = build_medium_stack(vacuum, std::move(forward), backward);
    progress(1, text);
}

bool progressive_integrator_t::run_pass(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel)
{
    // The acquire load pairs with the release store at the end, so a pass sees the counter its
    // predecessor stored.
    const std::uint64_t current = pass.load(std::memory_order_acquire);
    auto& stats = *render_stats;
    // Pass 0 zeroes the counters and restarts the statistics clock under the statistics mutex.
    if (current == 0) {
        pass_pixels = 0;
        pass_samples = 0;
        const std::int64_t now = vorta::steady_now_ns();
        std::lock_guard lock(stats.mutex);
        stats.last_update = now;
        stats.samples_per_pixel = 0;
        stats.start = now;
        stats.total_time = 0;
        stats.last_pass_time = 0;
        stats.pixel_count = 0;
    }
    // The first pass after a restart cannot be cancelled.
    const std::atomic<std::uint64_t>* p = current > 0 ? cancel : nullptr;
    const std::int64_t t0 = vorta::steady_now_ns();
    render(current, context, p);
    // A cancelled pass returns before the counter advances, so the same pass number runs again and
    // its time is not recorded.
    if (p && p->load(std::memory_order_acquire) != 0)
        return false;
    const std::int64_t t1 = vorta::steady_now_ns();
    {
        std::lock_guard lock(stats.mutex);
        stats.last_update = t1;
        stats.last_pass_time = t1 - t0;
        stats.total_time += stats.last_pass_time;
        stats.pixel_count = std::int64_t(pass_pixels);
        // The derived integrators add to pass_samples for each full-resolution sweep, so this is
        // the accumulated samples per pixel.
        stats.samples_per_pixel = float(pass_samples);
    }
    pass.store(current + 1, std::memory_order_release);
    return true;
}

void progressive_integrator_t::toggle(medium_stack_t& stack, int precedence, const void* object,
                                      const i_medium_t* medium)
{
    // Crossing a surface enters or leaves its object's medium: the first toggle of object A at
    // precedence 1 adds it, and the second removes it.
    auto level = stack.find(precedence);
    if (level == stack.end()) {
        stack[precedence].emplace(object, medium);
        return;
    }
    if (level->second.erase(object)) {
        // An emptied level is removed, so no precedence level is left without an entry.
        if (level->second.empty())
            stack.erase(level);
        return;
    }
    level->second.emplace(object, medium);
}

medium_stack_t progressive_integrator_t::build_medium_stack(const i_medium_t* vacuum,
                                                            std::vector<camera_surface_t> forward,
                                                            const std::vector<camera_surface_t>& backward)
{
    // Only surfaces whose object and medium both appear on the opposite ray are kept.
    std::erase_if(forward, [&](const camera_surface_t& f) {
        return std::none_of(backward.begin(), backward.end(),
                            [&](const camera_surface_t& b) { return b.object == f.object && b.medium == f.medium; });
    });
    // Toggling runs in order of increasing distance, with ties kept in crossing order.
    std::stable_sort(forward.begin(), forward.end(),
                     [](const camera_surface_t& a, const camera_surface_t& b) { return a.distance < b.distance; });
    medium_stack_t stack;
    // Level 0 always holds the scene's medium under a null object.
    stack[0].emplace(nullptr, vacuum);
    for (const auto& s : forward)
        toggle(stack, s.precedence, s.object, s.medium);
    return stack;
}

} // namespace VORTA_NS
