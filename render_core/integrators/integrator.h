#pragma once

// The base of every integrator: the render buffer and statistics handed to pass
// observers, the render settings read from the renderer parameter map, the denoiser,
// and the component plumbing.

#include "base/i_device.h"
#include "integrators/denoiser.h"
#include "integrators/i_integrator.h"
#include "vorta_ns.h"

#include <limits>

namespace VORTA_NS {

class integrator_t : public i_integrator_t {
public:
    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

    vorta::math::vec<int, 2> get_resolution() override { return resolution; }
    const std::shared_ptr<vorta::render_buffer_t>& get_render_buffer() override { return render_buffer; }
    const std::shared_ptr<vorta::render_stats_t>& get_render_stats() override { return render_stats; }
    int get_quality() override { return quality; }
    bool get_object(const plexo::ustring& name, plexo::iptr<vorta::i_object_t>& out) override { return false; }

    // Columns and rows of a split of the image into about `count` tiles with the image's
    // aspect: n = min(count, width x height), r = height / width,
    // (floor(sqrt(n / r)), floor(n / sqrt(n / r))).
    vorta::math::vec<int, 2> tile_grid(int count) const;

protected:
    // Reads the settings from `params`; missing or mistyped entries keep the defaults.
    integrator_t(const plexo::iptr<i_device_t>& device, const plexo::any_map& params,
                 const plexo::iptr<i_scene_t>& scene);
    ~integrator_t() override;

    // Publishes the current tone values into the render buffer (under its mutex).
    void publish_tone();

    plexo::iptr<i_device_t> device;
    plexo::iptr<i_scene_t> scene;
    vorta::math::vec<int, 2> resolution{1600, 1200};
    std::shared_ptr<vorta::render_buffer_t> render_buffer = std::make_shared<vorta::render_buffer_t>();
    std::shared_ptr<vorta::render_stats_t> render_stats = std::make_shared<vorta::render_stats_t>();
    int quality = 64;
    vorta::math::vec<float, 3> scale{1, 1, 1};
    float gain = 1;
    float gamma = 1;
    float shutter_open = 0, shutter_close = 0;
    int thread_count_a, thread_count_b; // work split of the passes, set by the subclasses' needs
    float clamping = std::numeric_limits<float>::max();
    // Filters the colour of a final flush with its albedo and normal guides; its errors
    // are printed on standard output.
    denoiser_t denoiser;

private:
    plexo::ref_count_t m_count;
};

} // namespace VORTA_NS
