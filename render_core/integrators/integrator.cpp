/*
 * Implements the integrator base. The constructor reads render settings from the parameter map
 * over the member defaults, and the reference count deletes the object when it falls to zero.
 * tile_grid splits the image into tiles by its aspect, and publish_tone writes the gain-scaled
 * tone values into the render buffer under its mutex.
 */
#include "integrators/integrator.h"

#include "ids.h"
#include "params/graph_params.h"
#include "params/param_access.h"

#include "render_api/params.h"

#include <tbb/info.h>

#include <algorithm>
#include <cmath>

namespace VORTA_NS {

// Both thread counts start at TBB's default concurrency; each key absent from `params` leaves its
// member's default.
integrator_t::integrator_t(const plexo::iptr<i_device_t>& device_, const plexo::any_map& params,
                           const plexo::iptr<i_scene_t>& scene_)
    : device(device_), scene(scene_), thread_count_a(tbb::info::default_concurrency()),
      thread_count_b(tbb::info::default_concurrency())
{
    try_get_param(params, vorta::params::_resolution_, resolution);
    try_get_param(params, vorta::params::_quality_, quality);
    try_get_param(params, graph_params::_scale_, scale);
    try_get_param(params, graph_params::_gain_, gain);
    try_get_param(params, graph_params::_gamma_, gamma);
    try_get_param(params, vorta::params::_shutter_open_, shutter_open);
    try_get_param(params, vorta::params::_shutter_close_, shutter_close);
    try_get_param(params, vorta::params::_clamping_, clamping);
}

integrator_t::~integrator_t() = default;

bool integrator_t::query_interface(const plexo::guid_t& iid, void** out)
{
    // The out pointer is cleared first, so it stays cleared when neither the unknown nor the
    // integrator id matches.
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_integrator)
        return plexo::answer<i_integrator_t>(out, this);
    return false;
}

long integrator_t::add_ref() { return m_count.increment(); }

long integrator_t::release()
{
    const long n = m_count.decrement();
    if (n == 0)
        delete this;
    return n;
}

vorta::math::vec<int, 2> integrator_t::tile_grid(int count) const
{
    // The pixel count is formed in long long so width x height cannot overflow int. For example,
    // count 12 at 1600 x 1200 gives n = 12, r = 0.75, columns = sqrt(16) = 4 and rows = floor(12 /
    // 4) = 3: a 4 x 3 grid.
    const float n = float(std::min<long long>(count, (long long)resolution[0] * resolution[1]));
    const float r = float(resolution[1]) / float(resolution[0]);
    const float columns = std::sqrt(n / r);
    return {int(std::floor(columns)), int(std::floor(n / columns))};
}

void integrator_t::publish_tone()
{
    auto& buffer = *render_buffer;
    std::lock_guard lock(buffer.mutex);
    buffer.stamp = vorta::steady_now_ns();
    buffer.scale[0] = gain * scale[0];
    buffer.scale[1] = gain * scale[1];
    buffer.scale[2] = gain * scale[2];
    buffer.scale[3] = 1;
    buffer.gamma = gamma;
    // The pixel count is computed in size_t, so large buffers do not overflow int.
    buffer.pixels.resize(std::size_t(buffer.width) * std::size_t(buffer.height));
}

} // namespace VORTA_NS
