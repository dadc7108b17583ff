#pragma once

// Animation channels: the keyed views of a camera transform, one entry per camera scene,
// with the scenes' places on the timeline. A transform whose `_xform_type_` is
// `_anim_channel_` is placed by the channel in its `_channel_` entry: a scene holds its
// view, a transition blends eye, target and up linearly from one scene's view to the
// next. Channels never change once made (an edit makes a new one), and they are values
// of parameter maps: equal channels compare equal, so maps holding them intern to one
// object, and they are written and read with the map.

#include "scenix/export.h"
#include "scenix/matrix.h"
#include "scenix/path_node.h"
#include "scenix/values.h"

#include "plexo/unknown.h"

#include <vector>

namespace scenix {

// One scene's stretch of the timeline: the scene holds its values from start to end.
struct scene_span_t {
    float start = 0.f, end = 1.f;
    friend bool operator==(const scene_span_t&, const scene_span_t&) = default;
};

struct camera_view_t {
    math::vec3f eye{0.f, 0.f, 0.f}, target{0.f, 0.f, -1.f}, up{0.f, 1.f, 0.f};
    friend bool operator==(const camera_view_t&, const camera_view_t&) = default;
};

// The view a camera placement shows: eye = translation; the target lies along minus the
// z axis at distance max(|eye|, 1); up = the y axis. Axes are normalised.
SCENIX_API camera_view_t matrix_to_view(const matrix_t& m);
// The view that transform parameters give at `time`: the `_lookat_` vectors as they
// are, a channel's view, else the view of the matrix.
SCENIX_API camera_view_t transform_view(const any_map& transform_params, float time);
// (1 − s)·a + s·b for each of eye, target and up.
SCENIX_API camera_view_t blend_views(const camera_view_t& a, const camera_view_t& b, float s);

// Every channel answers iid_anim_channel and one of the two kinds below.
struct i_anim_channel_t : plexo::i_unknown_t {
    virtual const std::vector<scene_span_t>& get_scene_spans() const = 0;
    std::size_t get_scene_count() const { return get_scene_spans().size(); }
    // The view of scene k (k below the scene count).
    virtual camera_view_t get_view(std::size_t k) const = 0;
    // The view at `time`: the first scene's before it, the last scene's after the end.
    virtual camera_view_t get_view_at(float time) const = 0;
    // The camera placement at `time`: lookat_matrix of that view.
    virtual matrix_t get_matrix(float time) const = 0;
};

// Eye, target and up per scene (three lists as long as the scene list).
struct i_skp_lookat_anim_channel_t : i_anim_channel_t {
    virtual const std::vector<math::vec3f>& get_eyes() const = 0;
    virtual const std::vector<math::vec3f>& get_targets() const = 0;
    virtual const std::vector<math::vec3f>& get_ups() const = 0;
};

// One camera placement per scene; its view is matrix_to_view of the matrix.
struct i_skp_xform_anim_channel_t : i_anim_channel_t {
    virtual const std::vector<matrix_t>& get_matrices() const = 0;
};

// The type a `_channel_` entry holds.
using anim_channel_ptr = plexo::iptr<i_anim_channel_t>;

// New channels. Throws std::invalid_argument when there are no scenes, when a list's
// length differs from the scene count, or when a span is not finite, ends before it
// starts or starts before the previous one ends.
SCENIX_API anim_channel_ptr create_lookat_anim_channel(std::vector<scene_span_t> spans, std::vector<math::vec3f> eyes,
                                                       std::vector<math::vec3f> targets, std::vector<math::vec3f> ups);
SCENIX_API anim_channel_ptr create_lookat_anim_channel(std::vector<scene_span_t> spans, const std::vector<camera_view_t>& views);
SCENIX_API anim_channel_ptr create_xform_anim_channel(std::vector<scene_span_t> spans, std::vector<matrix_t> matrices);

// The channel held by params[key], or null.
SCENIX_API anim_channel_ptr find_anim_channel(const any_map& params, const plexo::ustring& key);
// True when transform parameters place by a channel of two or more scenes.
SCENIX_API bool is_animated_channel(const any_map& transform_params);

// A channel for a new camera made from an existing one (camera parameters and the
// transform path node that places it): an equal, separate channel when the transform
// is placed by a channel; else a look-at channel with one entry per camera scene, each
// the transform's own view at that scene's start (its `_lookat_` vectors, or the view of
// its matrix). Null for a null path node.
SCENIX_API anim_channel_ptr duplicate_anim_channel(const any_map& camera_params, const path_node_ptr& transform);
SCENIX_API anim_channel_ptr duplicate_anim_channel(const map_ptr& camera_params, const path_node_ptr& transform);

} // namespace scenix
