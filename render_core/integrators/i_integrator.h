#pragma once

// An integrator renders the progressive passes of a renderer and publishes them into
// its render buffer and statistics.

#include "base/i_camera.h"
#include "base/i_scene.h"
#include "vorta_ns.h"

#include "render_api/i_object.h"
#include "render_api/math.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"

#include "plexo/any_map.h"
#include "plexo/unknown.h"

#include <tbb/task_group.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VORTA_NS {

struct i_integrator_t : plexo::i_unknown_t {
    // Takes new renderer parameters; `tone_changed` tells whether gain, gamma or scale
    // changed. A mistyped value of a known key throws boost::bad_any_cast.
    virtual void set_params(const plexo::any_map& params, bool& tone_changed) = 0;
    virtual vorta::math::vec<int, 2> get_resolution() = 0;
    virtual const std::shared_ptr<vorta::render_buffer_t>& get_render_buffer() = 0;
    virtual const std::shared_ptr<vorta::render_stats_t>& get_render_stats() = 0;
    virtual int get_quality() = 0;
    virtual void update(std::function<void(float, const std::string&)> progress, const plexo::iptr<i_scene_t>& scene,
                        const plexo::iptr<i_camera_t>& camera, const vorta::math::vec<int, 2>& resolution,
                        float shutter_open, float shutter_close) = 0;
    // One pass; false when `cancel` asked it to return early (nothing was counted).
    virtual bool run_pass(tbb::task_group_context& context, const std::atomic<std::uint64_t>* cancel) = 0;
    virtual std::uint64_t get_pass() = 0;
    virtual void restart() = 0;
    virtual bool get_object(const plexo::ustring& name, plexo::iptr<vorta::i_object_t>& out) = 0;
};

} // namespace VORTA_NS
