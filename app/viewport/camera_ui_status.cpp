/*
 * Implements the camera navigation states. A shared base resolves the camera's transform and
 * camera nodes, reads the view into eye, target and up, and finds a pivot by casting the press ray
 * into the scene. Each of the three drags moves those vectors and then commits them as one
 * multi-command. Every create returns null when init_view fails. Rotate bakes the lens shift and
 * may take over a previous camera state's view, pan takes one over without baking, and dolly
 * always starts afresh. A replaceable clock times the dolly's steps.
 */
#include "app/viewport/camera_ui_status.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/camera_view.h"
#include "app/core/commands/multi_command.h"
#include "app/core/document/param_access.h"
#include "app/core/geometry/affine_math.h"

#include "render_api/hit.h"

#include "scenix/camera_scenes.h"
#include "plexo/any_compare.h"
#include "scenix/commands.h"
#include "scenix/lookup.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

namespace app {

namespace {

// Marks "nothing under the pointer" in hit_distance and pivot_distance. The dolly tests
// pivot_distance against it by equality.
constexpr float no_distance = FLT_MAX;
constexpr double pi = 3.14159265358979323846;

std::int64_t steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A function pointer so tests can swap the clock. Passing null to set_ui_clock_for_tests restores
// the steady clock.
std::int64_t (*ui_clock)() = steady_ns;

} // namespace

std::int64_t ui_clock_ns() { return ui_clock(); }
void set_ui_clock_for_tests(std::int64_t (*clock)()) { ui_clock = clock ? clock : steady_ns; }

camera_ui_status_t::camera_ui_status_t(app_manager_t* app, command_target_t& target, const vec2f& point,
                                       const scenix::path_t& camera_path)
    : app_manager(app), press_point(point), step_time(ui_clock_ns()), hit_distance(no_distance),
      pivot_distance(no_distance), commands(target)
{
    // The nodes stay null without an app, a scene graph or a path, and init_view then returns
    // false.
    if (app && app->scene_graph && !camera_path.empty()) {
        transform_node = scenix::find_path_node(app->scene_graph, camera_path);
        camera_node = scenix::find_child_path_node(app->scene_graph, camera_path);
    }
}

vorta::ray camera_ui_status_t::film_ray(const vec2f& point) const
{
    // Needs app_manager and its renderer. The drags reach it only after init_view has checked
    // both.
    return app_manager->renderer->generate_ray(point, vec2f(0.5f, 0.5f), 0.f, 2);
}

bool camera_ui_status_t::init_view(const std::shared_ptr<ui_status_t>& previous, bool bake_centre)
{
    if (!app_manager || !app_manager->renderer || !transform_node || !camera_node || !transform_node->get_transform_params())
        return false;
    plexo::any_map transform = contents_of(transform_node->get_transform_params());
    if (bake_centre) {
        plexo::any_map lens = contents_of(camera_node->get_params());
        // The copy lets the comparison below tell whether baking changed the lens at all.
        const plexo::any_map unbaked = lens;
        if (!bake_camera_center(transform, lens))
            return false;
        // Without a lens shift there is nothing to commit.
        if (plexo::any_map_less(lens, unbaked) || plexo::any_map_less(unbaked, lens))
            baked_camera_params = std::move(lens);
    } else if (const auto* from = dynamic_cast<const camera_ui_status_t*>(previous.get())) {
        // Taking over a camera state copies its view, pivot and offsets and casts no new ray, so
        // the new state carries on about the same pivot. hit_distance, blocked_steps and the baked
        // lens are not copied.
        press_point = from->press_point;
        pivot_offset = from->pivot_offset;
        eye = from->eye;
        target = from->target;
        up = from->up;
        pivot = from->pivot;
        pivot_distance = from->pivot_distance;
        right = from->right;
        forward = from->forward;
        world_up = from->world_up;
        return true;
    }
    // get_camera_view may throw. Any std::exception fails the start, the same as a false return.
    try {
        if (!get_camera_view(transform, scenix::camera_current_scene(camera_node), eye, target, up))
            return false;
    } catch (const std::exception&) {
        return false; // a look-at transform without its vectors
    }
    // right is derived from the camera's own up, while the horizontal orbit turns about world +Z
    // whatever up is.
    forward = normalize(target - eye);
    world_up = vec3f(0.f, 0.f, 1.f);
    right = normalize(cross(forward, up));

    const vorta::ray ray = film_ray(press_point);
    vorta::hit_t hit;
    // Defaults for the hit before intersecting. Only is_hit and t are read afterwards.
    hit.position = vec3f(0.f, 0.f, 0.f);
    hit.normal = vec3f(0.f, 0.f, 1.f);
    app_manager->renderer->intersect(ray, hit);
    // Both distances reset to no_distance and change only on a hit. With no hit the pivot lies the
    // eye-target distance along the press ray: eye 10 units from target puts it 10 units out. A
    // hit puts it at the surface, and the 1e-6 floor keeps it off the ray origin.
    pivot_distance = hit_distance = no_distance;
    float d = length(eye - target);
    if (hit.is_hit()) {
        pivot_distance = std::max(hit.t, 1e-6f);
        hit_distance = hit.t;
        d = hit.t;
    }
    pivot = ray.origin + ray.direction * std::max(d, 1e-6f);
    return true;
}

bool camera_ui_status_t::commit_view(const vec2f& point, const vec2f& delta, bool with_baked)
{
    const auto& graph = app_manager->scene_graph;
    const scenix::map_ptr old_transform = transform_node->get_transform_params();
    plexo::any_map transform = contents_of(old_transform);
    // When the view is rejected, press_point and last_delta stay as they were and no command runs.
    if (!set_camera_view(contents_of(camera_node->get_params()), scenix::camera_current_scene(camera_node), eye, target, up,
                         transform))
        return false;
    press_point = point;
    last_delta = delta;
    std::vector<plexo::iptr<command::i_command_t>> steps{scenix::create_node_params_command(
        graph, scenix::node_params_command_transform, transform_node, old_transform, graph->make_params(std::move(transform)))};
    int flags = 0x31;
    // The baked lens goes out with the first accepted commit only. Clearing it after the move
    // leaves it empty for certain, so later steps send the transform alone.
    if (with_baked && !baked_camera_params.empty()) {
        steps.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_node, camera_node,
                                                           camera_node->get_local_params(),
                                                           graph->make_params(std::move(baked_camera_params))));
        baked_camera_params.clear();
        flags = 0x1231;
    }
    // The transform change, and the lens change when there is one, run as a single multi-command.
    commands.execute_command(create_multi_command(app_manager, steps, flags));
    return true;
}

// ---- rotate

std::shared_ptr<rotate_camera_ui_status_t> rotate_camera_ui_status_t::create(app_manager_t* app, command_target_t& target,
                                                                             const vec2f& point, const scenix::path_t& camera_path,
                                                                             const std::shared_ptr<ui_status_t>& previous)
{
    auto state = std::make_shared<rotate_camera_ui_status_t>(app, target, point, camera_path);
    return state->init_view(previous, true) ? state : nullptr;
}

void rotate_camera_ui_status_t::drag(const vec2f& point, const vec2f& delta, float factor)
{
    // 0.25 degrees per 1/500 of the image: 125 degrees across it.
    const float k = float(-factor * 0.25 / 180.0 * pi);
    // Angles come from the offset since the last applied step. With factor 1, a move of 0.1 of the
    // image gives 0.1 × 500 × 0.25 = 12.5 degrees, negated. a turns about world up and b about
    // right.
    const float a = (point[0] - press_point[0]) * 500.f * k;
    const float b = (point[1] - press_point[1]) * 500.f * k;
    // right turns first, so the vertical turn uses the new axis. Eye and target orbit the pivot,
    // while forward and up only rotate.
    right = rotated(right, world_up, a);
    const auto turn = [&](const vec3f& v) { return rotated(rotated(v, world_up, a), right, b); };
    forward = turn(forward);
    eye = pivot + turn(eye - pivot);
    target = pivot + turn(target - pivot);
    up = turn(up);
    // pivot_offset grows by the pointer's travel only when the commit is accepted. commit_view
    // also moves press_point here, so the next step measures from this point.
    const vec2f moved = point - press_point;
    if (commit_view(point, delta, true))
        pivot_offset = pivot_offset + moved;
}

// ---- pan

std::shared_ptr<pan_camera_ui_status_t> pan_camera_ui_status_t::create(app_manager_t* app, command_target_t& target,
                                                                       const vec2f& point, const scenix::path_t& camera_path,
                                                                       const std::shared_ptr<ui_status_t>& previous)
{
    auto state = std::make_shared<pan_camera_ui_status_t>(app, target, point, camera_path);
    return state->init_view(previous, false) ? state : nullptr;
}

void pan_camera_ui_status_t::drag(const vec2f& point, const vec2f& delta, float factor)
{
    // point minus pivot_offset is where the pivot should appear. The ray through it meets the
    // plane through the pivot facing forward at `hit`. Moving the camera by pivot minus hit
    // carries the pivot to that image point, or `factor` of the way.
    const vorta::ray ray = film_ray(point - pivot_offset);
    const float facing = dot(ray.direction, forward);
    const float t = (dot(pivot, forward) - dot(ray.origin, forward)) / facing;
    const vec3f hit = ray.origin + ray.direction * t;
    const vec3f move = (pivot - hit) * factor;
    eye = eye + move;
    target = target + move;
    const vec2f moved = point - press_point;
    // The pivot lags by the unmoved share of the travel. With factor 0.1, a move of 0.05 adds
    // 0.045 to pivot_offset.
    if (commit_view(point, delta, false))
        pivot_offset = pivot_offset + moved * (1.f - factor);
}

// ---- dolly

std::shared_ptr<dolly_camera_ui_status_t> dolly_camera_ui_status_t::create(app_manager_t* app, command_target_t& target,
                                                                           const vec2f& point, const scenix::path_t& camera_path)
{
    auto state = std::make_shared<dolly_camera_ui_status_t>(app, target, point, camera_path);
    return state->init_view(nullptr, false) ? state : nullptr;
}

void dolly_camera_ui_status_t::drag(const vec2f& point, const vec2f& delta, float factor)
{
    // Points outside the image are ignored. Written this way, the test also drops NaN coordinates.
    if (!(point[0] >= 0.f && point[0] < 1.f && point[1] >= 0.f && point[1] < 1.f))
        return;
    const vorta::ray ray = film_ray(point);
    float step;
    // Over the background a step is factor × delta[0] world units. Over a surface it scales with
    // the distance to it, with a floor of 1e-5: factor 0.1, one notch and a surface 20 units away
    // give a step of 2.
    if (pivot_distance == no_distance) {
        step = factor * delta[0];
    } else {
        step = factor * delta[0] * std::max(pivot_distance, 1e-5f);
        // Only the first step that would reach or pass the surface starts the block.
        // pivot_distance becomes 1.1 times the distance left (at least 0.01), so later steps are
        // sized from beyond the surface.
        if (blocked_steps == 0 && hit_distance - step <= 0.f) {
            // The surface: hold here for a while, then go on from a little beyond it.
            blocked_steps = 1;
            pivot_distance = std::max(1.1f * hit_distance, 0.01f);
        }
    }
    // The test comes before the increment, so values 1 through 9, including the contact step, give
    // zero steps. From 10 on the steps go through: nine held notches.
    if (blocked_steps != 0 && blocked_steps++ < 10)
        step = 0.f;
    // hit_distance tracks the distance left to the surface. Once it is zero or below,
    // starts_new_step asks for a new state.
    hit_distance -= step;
    eye = eye + ray.direction * step;
    target = target + ray.direction * step;
    if (commit_view(point, delta, false))
        step_time = ui_clock_ns();
}

bool dolly_camera_ui_status_t::starts_new_step(const vec2f& point, const vec2f& delta)
{
    // Only x and y of the image points count, and 500'000'000 ns is 0.5 s. A product of zero or
    // less means the wheel turned back or a component is zero. Before the first accepted step
    // last_delta is zero, so this holds then.
    return length(vec3f(point[0] - press_point[0], point[1] - press_point[1], 0.f)) > 0.01f || hit_distance <= 0.f ||
           ui_clock_ns() - step_time > 500'000'000 || last_delta[0] * delta[0] <= 0.f;
}

} // namespace app
