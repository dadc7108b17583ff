/*
 * Converts between a camera transform's stored view and eye, target and up, and builds view edits
 * on top of that. The stored view can be look-at vectors, an SRT matrix or a per-scene animation
 * channel. Reads go through get_camera_view. Each write goes through set_camera_view, which stores
 * the view in the channel at one scene and switches the transform to `_anim_channel_`.
 * bake_camera_center and make_two_point_perspective work on copies and assign both maps only once
 * every step has succeeded. evaluate_camera lets the camera's own framing move the view, then
 * writes it the same way.
 */
#include "app/core/camera/camera_view.h"

#include "app/core/document/param_access.h"
#include "app/core/geometry/affine_math.h"

#include "scenix/anim_channel.h"
#include "scenix/camera_scenes.h"
#include "scenix/ids.h"
#include "scenix/node.h"
#include "scenix/params.h"
#include "scenix/transform_params.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace sp = scenix::params;
using plexo::any_map;
using scenix::math::vec2f;

namespace {

// pi / 180 as a float.
constexpr float degrees_to_radians = 0.017453292f;

// Row `i` of the row-vector matrix as stored in `c[i]`: rows 0 to 2 are the camera axes, and row 3
// is the translation.
vec3f row(const scenix::matrix_t& m, int i)
{
    return {m.c[i][0], m.c[i][1], m.c[i][2]};
}

// The camera-to-world directions of a view: a camera-space vector v maps to
// v.x·x + v.y·y + v.z·z.
struct view_basis_t {
    vec3f x, y, z;
    vec3f to_world(const vec3f& v) const { return x * v[0] + y * v[1] + z * v[2]; }
};

view_basis_t basis_of(const vec3f& eye, const vec3f& target, const vec3f& up)
{
    view_basis_t b;
    // z points from the target to the eye, so the camera looks down -z. y is recomputed from z and
    // x, so the basis stays orthonormal even when `up` is not perpendicular to the view.
    b.z = normalize(eye - target);
    b.x = normalize(cross(up, b.z));
    b.y = normalize(cross(b.z, b.x));
    return b;
}

// tan(fov / 2) of the vertical field of view at `time`; false for a field of view that
// spans no picture or half the world and more, where the lens shift has no meaning.
bool half_fov_tangent(const any_map& camera, float time, float& h)
{
    const float fov = scenix::get(camera, sp::_fov_, time, 30.f);
    // The range test is written negated so that a NaN field of view also fails. Example: fov 90
    // gives h = tan(45°) = 1.
    if (!(fov > 0.f && fov < 180.f))
        return false;
    h = std::tan(fov * degrees_to_radians * 0.5f);
    return true;
}

struct current_scene_t {
    int index;
    float time;
};

current_scene_t current_scene(const any_map& camera)
{
    const int s = scenix::camera_current_scene(camera);
    return {s, scenix::camera_scene_time(camera, s)};
}

// `_center_` := (0, 0) and `_scale_` := 1 at scene `s`.
void reset_lens_shift(any_map& camera, int s)
{
    // update_scene reads the snapshot and writes into `camera`; taking a fresh snapshot before the
    // scale update keeps the centre change.
    const any_map before = camera;
    scenix::update_scene(before, before, sp::_center_, s, vec2f(0.f, 0.f), camera);
    const any_map centred = camera;
    scenix::update_scene(centred, centred, sp::_scale_, s, 1.f, camera);
}

} // namespace

bool get_camera_view(const any_map& transform_params, int scene, vec3f& eye, vec3f& target, vec3f& up)
{
    plexo::ustring type;
    if (!try_get_param(transform_params, sp::_xform_type_, type))
        return false;
    if (type == sp::_lookat_) {
        const vec3f e = get_param<vec3f>(transform_params, sp::_eye_);
        const vec3f t = get_param<vec3f>(transform_params, sp::_target_);
        const vec3f u = get_param<vec3f>(transform_params, sp::_up_);
        // Outputs are assigned only after all three reads, so a throw from get_param leaves them
        // untouched.
        eye = e, target = t, up = u;
        return true;
    }
    if (type == sp::_srt_) {
        matrix_to_camera_view(scenix::transform_matrix(transform_params, 0.f), eye, target, up);
        return true;
    }
    if (type != sp::_anim_channel_)
        return false;
    const scenix::anim_channel_ptr channel = scenix::find_anim_channel(transform_params, sp::_channel_);
    if (!channel || scene < 0 || std::size_t(scene) >= channel->get_scene_count())
        return false;
    const bool known = plexo::iptr<plexo::i_unknown_t>::query(channel, scenix::iid_skp_lookat_anim_channel) ||
                       plexo::iptr<plexo::i_unknown_t>::query(channel, scenix::iid_skp_xform_anim_channel);
    if (!known)
        return false;
    // A look-at channel gives its entries, a transform channel the view of its matrix.
    const scenix::camera_view_t view = channel->get_view(std::size_t(scene));
    eye = view.eye, target = view.target, up = view.up;
    return true;
}

void matrix_to_camera_view(const scenix::matrix_t& m, vec3f& eye, vec3f& target, vec3f& up)
{
    // eye is the translation row. Row 2 is the camera's backward axis, so the target lies in front
    // at distance max(|eye|, 1). Example: eye (0,0,10) and row 2 (0,0,1) give target (0,0,0).
    eye = row(m, 3);
    const vec3f d = normalize(row(m, 2));
    target = eye - d * std::max(length(eye), 1.f);
    up = normalize(row(m, 1));
}

bool set_camera_view(const any_map& camera_params, int scene, const vec3f& eye, const vec3f& target, const vec3f& up,
                     any_map& transform_params)
{
    if (!is_finite(eye) || !is_finite(target) || !is_finite(up))
        return false;
    // An eye on the target gives no view direction.
    if (length(eye - target) < 1e-6f)
        return false;
    // Writing into a copy lets a failed call leave `transform_params` as it was.
    any_map out = transform_params;
    scenix::update_scene(camera_params, transform_params, sp::_channel_, scene, eye, target, up, out);
    out[sp::_xform_type_] = sp::_anim_channel_;
    transform_params = std::move(out);
    return true;
}

scenix::matrix_t look_at_matrix(const vec3f& eye, const vec3f& target, const vec3f& up)
{
    const view_basis_t b = basis_of(eye, target, up);
    scenix::matrix_t m;
    const vec3f axes[3] = {b.x, b.y, b.z};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            m.c[r][k] = axes[k][r];
        m.c[r][3] = 0.f;
    }
    // The translation row moves the eye to the origin in camera space.
    m.c[3] = {-dot(b.x, eye), -dot(b.y, eye), -dot(b.z, eye), 1.f};
    return m;
}

bool bake_camera_center(any_map& transform_params, any_map& camera_params)
{
    const current_scene_t s = current_scene(camera_params);
    vec3f eye, target, up;
    if (!get_camera_view(transform_params, s.index, eye, target, up))
        return false;
    float h = 0.f;
    if (!half_fov_tangent(camera_params, s.time, h))
        return false;
    const vec2f c = scenix::get(camera_params, sp::_center_, s.time, vec2f(0.f, 0.f));
    const float k = scenix::get(camera_params, sp::_scale_, s.time, 1.f);
    // With no shift and unit scale there is nothing to bake, so neither map is written.
    if (c[0] == 0.f && c[1] == 0.f && k == 1.f)
        return true;

    // The old scale does not enter the new view: it only zoomed the picture.
    any_map camera = camera_params;
    reset_lens_shift(camera, s.index);
    const float dist = std::max(length(target - eye), 0.01f);
    // Camera-space ray through the shifted image centre, measured in units of tan(fov / 2) on both
    // axes. Example: c = (0, 0.5) and h = 1 give direction (0, 0.5, -1), normalized.
    const vec3f r = normalize(vec3f(c[0] * h, c[1] * h, -1.f));
    const vec3f right = normalize(cross(r, vec3f(0.f, 1.f, 0.f)));
    // right and shifted_up form the tilted camera's frame about the ray `r`, using the
    // camera-space y axis as the reference up.
    const vec3f shifted_up = normalize(cross(right, r));
    const view_basis_t old_view = basis_of(eye, target, up);
    any_map transform = transform_params;
    // The reset camera supplies the scene timeline. The new target lies at the old distance along
    // `r`, mapped to world space by the old view's basis.
    if (!set_camera_view(camera, s.index, eye, eye + old_view.to_world(r) * dist, old_view.to_world(shifted_up), transform))
        return false;
    transform_params = std::move(transform);
    camera_params = std::move(camera);
    return true;
}

bool make_two_point_perspective(any_map& transform_params, any_map& camera_params)
{
    any_map transform = transform_params, camera = camera_params;
    if (!bake_camera_center(transform, camera))
        return false;
    const current_scene_t s = current_scene(camera);
    vec3f eye, target, up;
    if (!get_camera_view(transform, s.index, eye, target, up))
        return false;
    const vec3f d = normalize(target - eye);
    const float dist = std::max(length(target - eye), 0.01f);
    // Looking almost straight up or down leaves too short a horizontal direction to level against.
    if (std::abs(d[2]) > 0.99f)
        return false;
    // The horizontal part of the view direction becomes the new direction, with +Z as up, so the
    // camera is level.
    const vec3f g(d[0], d[1], 0.f);
    if (!set_camera_view(camera, s.index, eye, eye + normalize(g) * dist, vec3f(0.f, 0.f, 1.f), transform))
        return false;
    float h = 0.f;
    if (!half_fov_tangent(camera, s.time, h))
        return false;
    // The shift tan(pitch) / tan(fov / 2) keeps the framed picture where it was.
    const any_map before = camera;
    // Example: d = (0.6, 0, 0.8) gives |g| = 0.6 and tan(pitch) = 1.333. With fov 90 (h = 1), the
    // centre becomes (0, 1.333), positive when looking up.
    scenix::update_scene(before, before, sp::_center_, s.index, vec2f(0.f, d[2] / length(g) / h), camera);
    const any_map shifted = camera;
    scenix::update_scene(shifted, shifted, sp::_scale_, s.index, 1.f, camera);
    transform_params = std::move(transform);
    camera_params = std::move(camera);
    return true;
}

std::vector<vec3f> bbox_corners(const scenix::box_t& box)
{
    std::vector<vec3f> corners;
    corners.reserve(8);
    // Bit 2 of i picks x, bit 1 picks y and bit 0 picks z. Example: i = 5 gives (max x, min y, max
    // z).
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 4) ? box.max[0] : box.min[0], (i & 2) ? box.max[1] : box.min[1], (i & 1) ? box.max[2] : box.min[2]);
    return corners;
}

bool evaluate_camera(const scenix::box_t& box, const scenix::path_node_ptr& transform, const scenix::path_node_ptr& camera, float time,
                     const scenix::math::vec2i& resolution, any_map& out)
{
    if (!transform || !camera || resolution[0] <= 0 || resolution[1] <= 0)
        return false;
    const auto lens = plexo::iptr<scenix::i_camera_t>::query(camera->get_node(), scenix::iid_camera);
    const int s = scenix::camera_current_scene(camera);
    if (!lens || s < 0)
        return false;
    const scenix::map_ptr transform_map = transform->get_transform_params();
    const any_map transform_params = transform_map ? transform_map->get() : any_map();
    vec3f eye, target, up;
    if (!get_camera_view(transform_params, s, eye, target, up))
        return false;
    any_map params = camera->get_params()->get();
    // The aspect comes from the render resolution and is placed only in this copy of the camera
    // parameters used for framing.
    params[sp::_aspect_] = float(resolution[0]) / float(resolution[1]);
    // frame receives the eight box corners and updates eye, target and up in place; a false result
    // aborts before anything is written.
    if (!lens->frame(time, bbox_corners(box), params, eye, target, up))
        return false;
    any_map framed = transform_params;
    if (!set_camera_view(params, s, eye, target, up, framed))
        return false;
    out = std::move(framed);
    return true;
}

} // namespace app
