#pragma once

// The public renderer interface: run protocol, parameters and observers.
//
// Protocol: a new renderer is paused with one lock. lock() asks the running pass to
// return early, waits for it and counts a lock; unlock(progress, resume) takes one back,
// and the unlock that reaches zero restarts the accumulation and preprocesses the scene
// on the calling thread (progress 0..0.9 scene, 0.9..0.95 camera, 0.95..1 integrator).
// A renderer that was running before the lock runs on; a paused one runs only when
// `resume` is asked. resume() on a locked renderer throws. stop() is final.

#include "render_api/hit.h"
#include "render_api/i_object.h"
#include "render_api/math.h"
#include "render_api/ray.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"

#include "plexo/any_map.h"
#include "plexo/unknown.h"

#include <tbb/task_group.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace vorta {

// Called on the render thread after every finished pass, with the renderer's mutex
// held; returning false stops the renderer.
using pass_observer_t =
    std::function<bool(const std::shared_ptr<render_buffer_t>&, const std::shared_ptr<render_stats_t>&)>;
using params_observer_t = std::function<void()>;
using progress_t = std::function<void(float, const std::string&)>;

struct i_renderer_t : plexo::i_unknown_t {
    // Merges `params`; a renderer type entry exchanges the integrator, otherwise a tone
    // change calls every parameter observer on the caller's thread.
    virtual void set_params(const plexo::any_map& params) = 0;
    virtual int add_pass_observer(pass_observer_t observer) = 0;
    virtual void remove_pass_observer(int id) = 0;
    virtual int add_params_observer(params_observer_t observer) = 0;
    virtual void remove_params_observer(int id) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual void join() = 0;
    virtual void lock() = 0;
    virtual void unlock(progress_t progress, bool resume) = 0;
    virtual bool is_paused() = 0;
    virtual bool is_stopped() = 0;
    virtual std::uint64_t get_pass() = 0;
    virtual math::vec<int, 2> get_resolution() = 0;
    virtual const std::shared_ptr<render_buffer_t>& get_render_buffer() = 0;
    virtual const std::shared_ptr<render_stats_t>& get_render_stats() = 0;
    virtual int get_quality() = 0;
    virtual tbb::task_group_context& get_task_group_context() = 0;

    // Queries about the scene as the current camera sees it; each holds the scene lock
    // shared, so they run beside passes but never during an unlock's preprocessing.
    // The camera ray through film (u, v) in [0, 1]² (top left origin), with `mask`.
    virtual ray generate_ray(const math::vec<float, 2>& film, const math::vec<float, 2>& lens, float time, int mask) = 0;
    // The closest hit of `r` (t = +inf and no node when nothing is hit).
    virtual void intersect(const ray& r, hit_t& hit) = 0;
    // A copy of the scene bounds of the last preprocessing.
    virtual math::box get_scene_bounds() = 0;
    // size.x × size.y bytes, rows from the top: 255 where the first surface a pixel sees
    // belongs to a selected node, else 0.
    virtual void render_selection_mask(const std::set<std::shared_ptr<scenix::path_node_t>>& selection, unsigned mask,
                                       const math::vec<int, 2>& size, std::uint8_t* out) = 0;
    virtual bool get_object(const plexo::ustring& name, plexo::iptr<i_object_t>& out) = 0;
    // The current camera's matrices (16 doubles, column-major); false without a camera.
    virtual bool get_view_matrix(float time, double (&m)[16]) = 0;
    virtual bool get_projection_matrix(float time, double near, double far, double (&m)[16]) = 0;
};

} // namespace vorta
