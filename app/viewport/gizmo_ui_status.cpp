/*
 * Turns a pointer drag on a gizmo handle into live edits of the selected nodes' transforms, then
 * one undo step at the end. The constructor stores the parameters of each selected node that has a
 * transform, plus the first grab point. Each drag call builds a world-space step from the hovered
 * handle: translate for 0 to 2, scale for 9, rotate for 3 to 5. It rewrites each such node's local
 * transform so its world placement goes through that step, and executes the result unrecorded
 * through the command target. press_point and grab advance on each call, so every step is measured
 * from the previous one. The destructor compares each node's first and last parameters and records
 * those that differ as one command.
 */
#include "app/viewport/gizmo_ui_status.h"

#include "app/core/application/app_manager.h"
#include "app/core/commands/multi_command.h"
#include "app/core/geometry/affine_math.h"
#include "app/core/geometry/srt_decomposition.h"

#include "render_api/ray.h"

#include "scenix/commands.h"
#include "plexo/any_compare.h"
#include "scenix/ids.h"
#include "scenix/lookup.h"
#include "scenix/node.h"
#include "scenix/params.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace sp = scenix::params;
using scenix::math::vec2f;
using scenix::math::vec3f;

namespace {

// Pads to the gizmo's four-lane vector with a zero fourth lane.
gizmo_vec3_t lanes(const vec3f& v) { return {v[0], v[1], v[2], 0.f}; }
vec3f vec(const gizmo_vec3_t& v) { return {v[0], v[1], v[2]}; }
// Screen fractions get z = 0 so they can use vec3f arithmetic.
vec3f vec(const gizmo_vec2_t& v) { return {v[0], v[1], 0.f}; }

const vec3f world_axes[3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};

// Only nodes whose node answers the transform interface are stored, moved or recorded.
bool has_transform(const scenix::path_node_ptr& node)
{
    return node && node->get_node() && plexo::iptr<scenix::i_transform_t>::query(node->get_node(), scenix::iid_transform);
}

// Places t in the fourth column with w = 1; the other columns stay as matrix_t default-constructs
// them.
scenix::matrix_t translation(const vec3f& t)
{
    scenix::matrix_t m;
    m.c[3] = scenix::math::vec4f(t[0], t[1], t[2], 1.f);
    return m;
}

// Linear part `columns` applied about `centre`.
scenix::matrix_t about(const vec3f& centre, const vec3f (&columns)[3])
{
    scenix::matrix_t m;
    for (int i = 0; i < 3; ++i)
        m.c[i] = scenix::math::vec4f(columns[i][0], columns[i][1], columns[i][2], 0.f);
    return translation(centre) * m * translation(centre * -1.f);
}

scenix::matrix_t rotation_about(const vec3f& centre, const vec3f& axis, float angle)
{
    // The columns are the world axes rotated about `axis`, which is the rotation's linear part.
    const vec3f columns[3] = {rotated(world_axes[0], axis, angle), rotated(world_axes[1], axis, angle),
                              rotated(world_axes[2], axis, angle)};
    return about(centre, columns);
}

scenix::matrix_t scaling_about(const vec3f& centre, float s)
{
    const vec3f columns[3] = {world_axes[0] * s, world_axes[1] * s, world_axes[2] * s};
    return about(centre, columns);
}

// The node's new transform parameters when its world placement goes through `step`;
// null when the result cannot be written as a finite `_srt_`.
scenix::map_ptr moved_params(const app_manager_t& app, const scenix::path_node_ptr& node, const scenix::matrix_t& step)
{
    // parent_world stays default-constructed for a top-level node, or when the parent path is not
    // found.
    scenix::matrix_t parent_world;
    const scenix::path_t& path = node->get_path();
    if (path.size() > 1)
        if (const auto parent = scenix::find_path_node(app.scene_graph, scenix::path_t(path.begin(), path.end() - 1)))
            parent_world = parent->get_world_matrix();
    scenix::matrix_t own;
    // own comes from the node's transform interface; without one it stays default-constructed.
    if (const auto t = plexo::iptr<scenix::i_transform_t>::query(node->get_node(), scenix::iid_transform))
        own = t->get_matrix();
    scenix::matrix_t parent_inverse, own_inverse;
    // If either matrix fails to invert, the result is null, and drag skips that node for this
    // step.
    if (!affine_inverse(parent_world, parent_inverse) || !affine_inverse(own, own_inverse))
        return {};
    // Computes local = parent_inverse · step · world · own_inverse in that order. The step is
    // applied in world space, on the left of the node's world matrix.
    const scenix::matrix_t local = parent_inverse * (step * node->get_world_matrix()) * own_inverse;
    srt_t srt;
    if (!is_finite(local) || !decompose_srt(local, srt))
        return {};
    // The result is always written as an `_srt_` map, whatever transform type the node had before.
    return app.scene_graph->make_params(
        {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, srt.translation}, {sp::_rotation_, srt.rotation}, {sp::_scale_, srt.scale}});
}

// Whether two transform maps place a node alike: the same entries, vectors equal up to the
// rounding a drag there and back leaves.
bool same_placement(const scenix::map_ptr& a, const scenix::map_ptr& b)
{
    // Two nulls match; a null and a map do not.
    if (!a || !b)
        return a == b;
    const plexo::any_map& x = a->get();
    const plexo::any_map& y = b->get();
    if (x.size() != y.size())
        return false;
    for (const auto& [key, value] : x) {
        const auto other = y.find(key);
        if (other == y.end())
            return false;
        const vec3f* u = boost::any_cast<vec3f>(&value);
        const vec3f* v = boost::any_cast<vec3f>(&other->second);
        if (u && v) {
            for (int i = 0; i < 3; ++i)
                if (!(std::abs((*u)[i] - (*v)[i]) <= 1e-5f * (1.f + std::abs((*u)[i]))))
                    return false;
        } else if (plexo::any_compare(value, other->second) || plexo::any_compare(other->second, value)) {
            return false;
        }
    }
    return true;
}

} // namespace

gizmo_ui_status_t::gizmo_ui_status_t(app_manager_t* app, command_target_t& target, std::shared_ptr<gizmo_state_t> gizmo,
                                     const vec2f& point, const vec3f& picked)
    : app_manager(app), gizmo(std::move(gizmo)), press_point(point), picked_point(picked), commands(target)
{
    // grab_point needs app_manager and gizmo, both already set by the initialiser list. Without a
    // renderer or gizmo it returns the member grab, which is still zero here.
    grab = grab_point(point);
    // Parameters are captured at press time for each selected node with a transform; the
    // destructor uses them as the undo targets.
    for (const scenix::path_node_ptr& node : app_manager->selection)
        if (has_transform(node))
            old_params[node] = node->get_transform_params();
}

std::shared_ptr<gizmo_ui_status_t> gizmo_ui_status_t::create(app_manager_t* app, command_target_t& target,
                                                             std::shared_ptr<gizmo_state_t> gizmo, const vec2f& point,
                                                             const vec3f& picked)
{
    // The destructor, and with it the recording, runs when the last shared owner lets go.
    return std::make_shared<gizmo_ui_status_t>(app, target, std::move(gizmo), point, picked);
}

gizmo_ui_status_t::~gizmo_ui_status_t()
{
    // No executed step means nothing was applied and nothing is recorded.
    if (!changed)
        return;
    std::vector<plexo::iptr<command::i_command_t>> steps;
    // Walks the current selection, so a node is recorded only if it has an entry in both maps.
    for (const scenix::path_node_ptr& node : app_manager->selection) {
        const auto before = old_params.find(node);
        const auto after = new_params.find(node);
        // A drag that came back where it started leaves nothing to undo.
        if (before == old_params.end() || after == new_params.end() ||
            same_placement(before->second, after->second))
            continue;
        steps.push_back(scenix::create_node_params_command(app_manager->scene_graph, scenix::node_params_command_transform,
                                                               node, before->second, after->second));
    }
    if (!steps.empty())
        commands.record_command(create_multi_command(app_manager, steps, 0x31));
}

vec3f gizmo_ui_status_t::grab_point(const vec2f& point) const
{
    // Without a renderer or gizmo the previous grab point stands, so the next step moves nothing.
    if (!app_manager->renderer || !gizmo)
        return grab;
    const vorta::ray ray = app_manager->renderer->generate_ray(point, vec2f(0.5f, 0.5f), 0.f, 2);
    const vec3f centre = vec(gizmo->center);
    const int handle = gizmo->hovered;
    // Arrows: the ray's nearest point on the handle's world axis through the centre.
    if (handle >= 0 && handle <= 2) {
        float s = 0.f, t = 0.f;
        if (!gizmo->closest_on_axis(lanes(world_axes[handle]), lanes(ray.origin), lanes(ray.direction), s, t))
            return grab; // parallel: no nearest point, so no movement
        return centre + world_axes[handle] * s;
    }
    // Cubes: each component is the ray's nearest parameter on that world axis, and an axis
    // parallel to the ray contributes 0. Parameters 1 and 2 with z parallel give centre + (1, 2,
    // 0).
    if (handle == 9) {
        vec3f offset(0.f, 0.f, 0.f);
        for (int a = 0; a < 3; ++a) {
            float s = 0.f, t = 0.f;
            if (gizmo->closest_on_axis(lanes(world_axes[a]), lanes(ray.origin), lanes(ray.direction), s, t))
                offset[a] = s;
        }
        return centre + offset;
    }
    // Rings and no handle get the origin; drag's rotation branch does not use it.
    return vec3f(0.f, 0.f, 0.f);
}

void gizmo_ui_status_t::drag(const vec2f& point, const vec2f&, float factor)
{
    // The step is skipped when the previous and current image points unproject to the same
    // near-plane point; press_point and grab then stay as they were.
    if (!gizmo || gizmo->unproject({press_point[0], press_point[1]}) == gizmo->unproject({point[0], point[1]}))
        return;
    const vec3f g = grab_point(point);
    const vec3f centre = vec(gizmo->center);
    const int handle = gizmo->hovered;
    scenix::matrix_t step;
    vec3f moved_centre = centre;
    if (handle >= 0 && handle <= 2) {
        // Arrow move: the grab point's travel along the axis, times factor. With factor 0.1, a
        // travel of 2 units moves the selection 0.2.
        const vec3f e = (g - grab) * factor;
        step = translation(e);
        moved_centre = centre + e;
    } else if (handle == 9) {
        const float r0 = length(grab - centre), r1 = length(g - centre);
        // The ratio of the grab distances from the centre, clamped to 0.01..100 and raised to
        // factor. Distances 1 then 1.2 give 1.2, or about 1.018 with factor 0.1. An r1 of 0 keeps
        // the scale at 1.
        const float s = r1 > 0.f ? std::pow(std::clamp(r1 / r0, 0.01f, 100.f), factor) : 1.f;
        step = scaling_about(centre, s);
    } else if (handle >= 3 && handle <= 5) {
        const vec3f& axis = world_axes[handle - 3];
        // Finds the screen direction of the ring's tangent at the picked point. The world tangent,
        // axis x radial, is projected from picked_point and from one unit along it.
        const vec3f radial = normalize(picked_point - centre);
        const vec3f tangent = normalize(cross(axis, radial));
        const vec3f from = vec(gizmo->project(lanes(picked_point)));
        const vec3f to = vec(gizmo->project(lanes(picked_point + tangent)));
        const vec3f u = normalize(to - from);
        // The angle is the pointer travel in image fractions along that direction, times 5 x
        // factor. A travel of 0.1 of the image along it gives 0.5.
        const float angle = dot(u, vec3f(point[0] - press_point[0], point[1] - press_point[1], 0.f)) * 5.f * factor;
        step = rotation_about(centre, axis, angle);
    }

    std::vector<plexo::iptr<command::i_command_t>> steps;
    std::map<scenix::path_node_ptr, scenix::map_ptr> moved;
    // Each node gets a command from its current parameters to the new ones. `moved` holds them for
    // new_params, which takes them only if the command runs.
    for (const scenix::path_node_ptr& node : app_manager->selection) {
        if (!has_transform(node))
            continue;
        const scenix::map_ptr params = moved_params(*app_manager, node, step);
        if (!params)
            continue;
        steps.push_back(scenix::create_node_params_command(app_manager->scene_graph, scenix::node_params_command_transform, node,
                                                           node->get_transform_params(), params));
        moved[node] = params;
    }
    // changed and new_params change only after a successful execute, so new_params keeps each
    // node's last applied parameters for the destructor.
    if (!steps.empty() && commands.execute_command(create_multi_command(app_manager, steps, 0x31))) {
        changed = true;
        for (auto& [node, params] : moved)
            new_params[node] = params;
        // Only arrows move the gizmo's centre; scaling and rotation keep it fixed.
        if (handle >= 0 && handle <= 2)
            gizmo->center = lanes(moved_centre);
    }
    // The next step is measured from here, whether or not anything ran.
    press_point = point;
    grab = g;
}

} // namespace app
