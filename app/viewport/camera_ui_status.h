#pragma once

// Camera navigation in the viewport: orbit (rotate), pan and the wheel's dolly. Each state
// reads the current camera's view when it starts, moves its own copy of eye, target and up
// with every pointer step and writes the view back through a live, unrecorded command:
// navigation is not undone.
//
// Points are fractions of the render image (x from the left, y from the top).

#include "app/core/commands/command_target.h"
#include "app/viewport/ui_status.h"

#include "render_api/ray.h"

#include "scenix/path.h"
#include "scenix/path_node.h"
#include "scenix/vec.h"

#include "plexo/any_map.h"

#include <cstdint>
#include <memory>

namespace app {

using scenix::math::vec2f;
using scenix::math::vec3f;

class camera_ui_status_t : public ui_status_t {
public:
    // One pointer step: `delta` is the pixels moved since the last event (the wheel gives
    // its notches in both components); `factor` scales the step (0.1 with Tab).
    virtual void drag(const vec2f& point, const vec2f& delta, float factor) = 0;
    // Reads the view, or continues from `previous` when that is a camera state. Baking folds
    // the lens shift into the view first (committed with the first step). False when there
    // is no camera, no renderer, or the view cannot be read or baked.
    virtual bool init_view(const std::shared_ptr<ui_status_t>& previous, bool bake_centre);

    app_manager_t* app_manager;
    vec2f press_point;              // of the last applied step
    vec2f pivot_offset{0.f, 0.f};   // pointer minus the pivot's image position
    vec2f last_delta{0.f, 0.f};     // of the last applied step
    scenix::path_node_ptr transform_node;
    scenix::path_node_ptr camera_node;
    plexo::any_map baked_camera_params; // the baked lens, until the first step commits it
    std::int64_t step_time;             // steady-clock ns: construction, each dolly step
    std::uint64_t blocked_steps = 0;    // dolly steps since the surface was reached
    float hit_distance;                 // still to go to the surface under the pointer
    vec3f eye{0.f, 0.f, 0.f}, target{0.f, 0.f, -1.f}, up{0.f, 1.f, 0.f};
    vec3f pivot{0.f, 0.f, 0.f};
    float pivot_distance;
    vec3f right{1.f, 0.f, 0.f}, forward{0.f, 0.f, -1.f}, world_up{0.f, 0.f, 1.f};

    camera_ui_status_t(app_manager_t* app, command_target_t& target, const vec2f& point, const scenix::path_t& camera_path);

protected:
    // The renderer's picking ray through an image point.
    vorta::ray film_ray(const vec2f& point) const;
    // Writes eye, target and up into the camera as one live command (with the baked lens
    // when `with_baked` and there is one). False, the scene unchanged, when the view is
    // rejected (not finite, eye on the target); the members keep the rejected values.
    bool commit_view(const vec2f& point, const vec2f& delta, bool with_baked);

    command_target_t& commands;
};

// Orbits about the pivot (the surface point under the press, or the target's distance
// along the press ray): across the whole image width 125 degrees about world up.
class rotate_camera_ui_status_t : public camera_ui_status_t {
public:
    static std::shared_ptr<rotate_camera_ui_status_t> create(app_manager_t* app, command_target_t& target, const vec2f& point,
                                                             const scenix::path_t& camera_path,
                                                             const std::shared_ptr<ui_status_t>& previous);
    void drag(const vec2f& point, const vec2f& delta, float factor) override;

    using camera_ui_status_t::camera_ui_status_t;
};

// Moves the camera parallel to the image plane so that the pivot stays under the pointer.
class pan_camera_ui_status_t : public camera_ui_status_t {
public:
    static std::shared_ptr<pan_camera_ui_status_t> create(app_manager_t* app, command_target_t& target, const vec2f& point,
                                                          const scenix::path_t& camera_path,
                                                          const std::shared_ptr<ui_status_t>& previous);
    void drag(const vec2f& point, const vec2f& delta, float factor) override;

    using camera_ui_status_t::camera_ui_status_t;
};

// The wheel: each notch moves the camera `factor` of the distance to the surface under
// the pointer along the pointer's ray (or `factor` world units over the background). It
// stops at the surface for nine notches, then goes on with steps from 1.1 times the
// distance left.
class dolly_camera_ui_status_t : public camera_ui_status_t {
public:
    static std::shared_ptr<dolly_camera_ui_status_t> create(app_manager_t* app, command_target_t& target, const vec2f& point,
                                                            const scenix::path_t& camera_path);
    void drag(const vec2f& point, const vec2f& delta, float factor) override;
    // Whether the next wheel event needs a new state (a new ray to the surface): the
    // pointer moved over 0.01, the surface was reached, 0.5 s passed since the last step, or
    // the wheel turned the other way.
    virtual bool starts_new_step(const vec2f& point, const vec2f& delta);

    using camera_ui_status_t::camera_ui_status_t;
};

// Nanoseconds of the steady clock (the dolly's step timing; tests move it).
std::int64_t ui_clock_ns();
void set_ui_clock_for_tests(std::int64_t (*clock)());

} // namespace app
