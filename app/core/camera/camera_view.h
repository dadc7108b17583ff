#pragma once

// The geometry every camera tool shares. A camera is a transform path node (placing it)
// with a camera path node below (its lens: `_fov_`, the lens shift `_center_`,
// `_scale_`, and its scenes). A view is eye, target and up; views are read at one of the
// camera's scenes and written into the transform's animation channel at that scene.
//
// Matrices here are scenix::matrix_t; read as rows of a row-vector matrix, its columns
// are the rows (a point p maps to p times the upper 3x3 plus row 3).

#include "scenix/matrix.h"
#include "scenix/path_node.h"
#include "scenix/values.h"

#include <vector>

namespace app {

using scenix::math::vec3f;

// The view of transform parameters at camera scene `scene`: `_lookat_` as it is (a
// missing vector throws plexo::key_not_found), `_srt_` through its matrix, or the
// `_anim_channel_`'s entry. False for any other or no `_xform_type_`, a channel of
// neither kind, or a scene outside the channel.
bool get_camera_view(const plexo::any_map& transform_params, int scene, vec3f& eye, vec3f& target, vec3f& up);

// eye = row 3; target = eye - normalize(row 2)·max(|eye|, 1); up = normalize(row 1).
void matrix_to_camera_view(const scenix::matrix_t& m, vec3f& eye, vec3f& target, vec3f& up);

// Writes the view at `scene` into the transform's channel (`camera_params` give the
// scenes' timeline) and makes the transform `_anim_channel_`. False, leaving the map
// alone, for a non-finite component or an eye within 1e-6 of the target.
bool set_camera_view(const plexo::any_map& camera_params, int scene, const vec3f& eye, const vec3f& target, const vec3f& up,
                     plexo::any_map& transform_params);

// The world-to-camera matrix: z = normalize(eye - target), x = normalize(up × z),
// y = normalize(z × x) as the columns of the upper 3x3, row 3 = (-x·eye, -y·eye, -z·eye).
// Stored this way its sixteen floats are OpenGL's column-major look-at matrix.
scenix::matrix_t look_at_matrix(const vec3f& eye, const vec3f& target, const vec3f& up);

// Folds the lens shift into the view at the camera's current scene: the new target lies
// on the ray through the shifted image centre at the old eye-target distance (at least
// 0.01), and `_center_` becomes (0, 0) and `_scale_` 1. True without change when there
// is no shift and no scale. False, both maps unchanged, when the view cannot be read or
// written or `_fov_` is not within (0, 180) degrees.
bool bake_camera_center(plexo::any_map& transform_params, plexo::any_map& camera_params);

// Levels the view against the world's +Z up (vertical lines stay parallel) and sets the
// vertical lens shift tan(pitch) / tan(fov / 2), so the picture keeps its place. False,
// both maps unchanged, when the view looks within 0.99 of straight up or down, or as
// bake_camera_center fails.
bool make_two_point_perspective(plexo::any_map& transform_params, plexo::any_map& camera_params);

// The eight corners of `box`, x changing slowest and z fastest.
std::vector<vec3f> bbox_corners(const scenix::box_t& box);

// Frames `box` with the camera at its current scene: the camera's framing (its
// parameters at `time`, aspect width / height of `resolution`) moves the view, which is
// written into a copy of the transform's parameters, stored in `out`. False, `out`
// unchanged, when the view cannot be read, the camera node is no camera, the resolution
// is empty or the framing fails.
bool evaluate_camera(const scenix::box_t& box, const scenix::path_node_ptr& transform, const scenix::path_node_ptr& camera, float time,
                     const scenix::math::vec2i& resolution, plexo::any_map& out);

} // namespace app
