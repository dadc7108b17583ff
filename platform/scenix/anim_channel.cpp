/*
 * Implements the two kinds of animation channel and the free functions that build, stream, compare
 * and copy them. Both kinds share channel_base_t: it finds where a time falls in the span list
 * with place_of and blends the stored views of neighbouring scenes. The two kinds differ only in
 * how get_view(k) builds a view, from stored look-at vectors or from a matrix. Constructors
 * validate with check_spans, so every channel object holds spans in time order and exactly one
 * entry per scene. anim_channel_value_type binds write_channel, read_channel and channel_less into
 * the record that lets parameter maps store, compare and stream channels. duplicate_anim_channel
 * uses placed_view to fix a camera transform's view at each scene start into a new channel.
 */
#include "scenix/anim_channel.h"

#include "component.h"
#include "scenix/camera_scenes.h"
#include "scenix/ids.h"
#include "scenix/params.h"
#include "scenix/transform_params.h"

#include "plexo/value_reader.h"
#include "plexo/value_type.h"
#include "plexo/value_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace scenix {

namespace {

math::vec3f xyz(const math::vec4f& v) { return {v[0], v[1], v[2]}; }

math::vec3f normalized(const math::vec3f& v)
{
    const float l = std::sqrt(dot(v, v));
    // A zero-length vector is returned unchanged rather than divided by zero.
    return l > 0.f ? v * (1.f / l) : v;
}

void check_spans(const std::vector<scene_span_t>& spans, std::size_t entries)
{
    if (spans.empty())
        throw std::invalid_argument("an animation channel needs at least one scene");
    if (entries != spans.size())
        throw std::invalid_argument("an animation channel needs one entry per scene");
    // Starting at minus infinity lets the first span have any finite start. Spans may touch but
    // not overlap: {0,1},{1,2} passes, while {0,2},{1,3} throws. A span with start equal to end is
    // allowed.
    float previous_end = -std::numeric_limits<float>::infinity();
    for (const auto& s : spans) {
        if (!std::isfinite(s.start) || !std::isfinite(s.end) || s.end < s.start || s.start < previous_end)
            throw std::invalid_argument("animation channel scenes out of time order");
        previous_end = s.end;
    }
}

// Where `time` falls: scene k, and in its transition the blend towards scene k + 1.
struct place_t {
    std::size_t k = 0;
    float s = 0.f; // 0 inside the scene
};

place_t place_of(const std::vector<scene_span_t>& spans, float time)
{
    // The last scene starting at or before the time, so that a scene begins at its
    // start even when the transition before it is zero.
    const auto after = std::upper_bound(spans.begin(), spans.end(), time, [](float t, const scene_span_t& s) { return t < s.start; });
    // A time before the first scene's start gives scene 0 with no blend, so the first view holds.
    if (after == spans.begin())
        return {};
    const auto k = std::size_t(after - spans.begin()) - 1;
    // Inside scene k, or anywhere after the last scene's start, scene k's view holds unblended.
    if (time <= spans[k].end || after == spans.end())
        return {k, 0.f};
    // Here end < time < next start, so the divisor is positive. For example, with spans
    // {0,1},{3,4} and time 2, k is 0 and s = (2 − 1)/(3 − 1) = 0.5.
    return {k, (time - spans[k].end) / (after->start - spans[k].end)};
}

template <class Interface>
class channel_base_t : public detail::component_t<Interface> {
public:
    explicit channel_base_t(std::vector<scene_span_t> spans) : m_spans(std::move(spans)) {}

    const std::vector<scene_span_t>& get_scene_spans() const override { return m_spans; }

    camera_view_t get_view_at(float time) const override
    {
        const place_t p = place_of(m_spans, time);
        // An exact zero is what place_of returns whenever no blend applies, including at the last
        // scene, where k + 1 does not exist.
        if (p.s == 0.f)
            return this->get_view(p.k);
        // The blend is linear per vector and is not renormalised, so mid-transition an up vector
        // between two different unit vectors is shorter than unit length.
        return blend_views(this->get_view(p.k), this->get_view(p.k + 1), p.s);
    }

    matrix_t get_matrix(float time) const override
    {
        const camera_view_t v = get_view_at(time);
        return lookat_matrix(v.eye, v.target, v.up);
    }

protected:
    std::vector<scene_span_t> m_spans;
};

class lookat_channel_t final : public channel_base_t<i_skp_lookat_anim_channel_t> {
public:
    lookat_channel_t(std::vector<scene_span_t> spans, std::vector<math::vec3f> eyes, std::vector<math::vec3f> targets,
                     std::vector<math::vec3f> ups)
        : channel_base_t(std::move(spans)), m_eyes(std::move(eyes)), m_targets(std::move(targets)), m_ups(std::move(ups))
    {
        // Each list is checked against the same spans. A length mismatch in any of them throws
        // from the constructor, and the new-expression in create_lookat_anim_channel then frees
        // the object.
        check_spans(m_spans, m_eyes.size());
        check_spans(m_spans, m_targets.size());
        check_spans(m_spans, m_ups.size());
    }

    // at() throws std::out_of_range for k at or beyond the scene count.
    camera_view_t get_view(std::size_t k) const override { return {m_eyes.at(k), m_targets.at(k), m_ups.at(k)}; }
    const std::vector<math::vec3f>& get_eyes() const override { return m_eyes; }
    const std::vector<math::vec3f>& get_targets() const override { return m_targets; }
    const std::vector<math::vec3f>& get_ups() const override { return m_ups; }

private:
    void* find_interface(const plexo::guid_t& iid) override
    {
        // A channel answers only the base channel iid and its own kind. Asking a look-at channel
        // for the matrix kind therefore yields null, which is how write_channel and channel_key
        // tell the kinds apart.
        if (iid == iid_anim_channel)
            return as<i_anim_channel_t>();
        return iid == iid_skp_lookat_anim_channel ? as<i_skp_lookat_anim_channel_t>() : nullptr;
    }

    std::vector<math::vec3f> m_eyes, m_targets, m_ups;
};

class xform_channel_t final : public channel_base_t<i_skp_xform_anim_channel_t> {
public:
    xform_channel_t(std::vector<scene_span_t> spans, std::vector<matrix_t> matrices)
        : channel_base_t(std::move(spans)), m_matrices(std::move(matrices))
    {
        check_spans(m_spans, m_matrices.size());
    }

    // The view is derived on every call rather than stored.
    camera_view_t get_view(std::size_t k) const override { return matrix_to_view(m_matrices.at(k)); }
    const std::vector<matrix_t>& get_matrices() const override { return m_matrices; }

private:
    void* find_interface(const plexo::guid_t& iid) override
    {
        if (iid == iid_anim_channel)
            return as<i_anim_channel_t>();
        return iid == iid_skp_xform_anim_channel ? as<i_skp_xform_anim_channel_t>() : nullptr;
    }

    std::vector<matrix_t> m_matrices;
};

// The stream form of a channel: its kind (1 look-at, 2 matrices), the scene count, each
// span, then the entries. The tag never changes: project files name the type by it.
enum : std::uint8_t { lookat_kind = 1, xform_kind = 2 };

// Components are written in index order, each in its own width; get_vec reads them back in the
// same order.
template <class T, int N>
void put_vec(plexo::value_writer_t& w, const math::vec<T, N>& v)
{
    for (int i = 0; i < N; ++i)
        w.put(v[i]);
}

template <class T, int N>
void get_vec(plexo::value_reader_t& r, math::vec<T, N>& v)
{
    for (int i = 0; i < N; ++i)
        v[i] = r.get<T>();
}

void write_channel(plexo::value_writer_t& w, const anim_channel_ptr& channel)
{
    if (!channel)
        throw std::runtime_error("an empty animation channel cannot be written");
    const auto& spans = channel->get_scene_spans();
    // If a channel answered both kinds, it would be written as look-at.
    const auto lookat = plexo::iptr<i_skp_lookat_anim_channel_t>::query(channel, iid_skp_lookat_anim_channel);
    const auto xform = plexo::iptr<i_skp_xform_anim_channel_t>::query(channel, iid_skp_xform_anim_channel);
    if (!lookat && !xform)
        throw std::runtime_error("an animation channel of unknown kind cannot be written");
    w.put(std::uint8_t(lookat ? lookat_kind : xform_kind));
    w.put_size(spans.size());
    for (const auto& s : spans) {
        w.put(s.start);
        w.put(s.end);
    }
    // All spans come first, then each scene's entries together, which is the order read_channel
    // reads them in.
    for (std::size_t k = 0; k < spans.size(); ++k) {
        if (lookat) {
            put_vec(w, lookat->get_eyes()[k]);
            put_vec(w, lookat->get_targets()[k]);
            put_vec(w, lookat->get_ups()[k]);
        } else {
            // Each matrix is written column by column, four values per column, so 16 floats per
            // scene.
            for (const auto& c : xform->get_matrices()[k].c)
                put_vec(w, c);
        }
    }
}

anim_channel_ptr read_channel(plexo::value_reader_t& r)
{
    const auto kind = r.get<std::uint8_t>();
    if (kind != lookat_kind && kind != xform_kind)
        plexo::value_reader_t::fail("unknown animation channel kind");
    // These are the bytes one scene takes in the stream, two span floats plus 9 or 16 entry floats
    // (44 or 72 bytes for 4-byte floats), and they are passed to get_count with the count it
    // reads.
    const std::size_t per_scene = 2 * sizeof(float) + (kind == lookat_kind ? 9 : 16) * sizeof(float);
    std::vector<scene_span_t> spans(r.get_count(per_scene));
    for (auto& s : spans) {
        s.start = r.get<float>();
        s.end = r.get<float>();
    }
    // The create functions validate again. A std::invalid_argument from bad stream data, such as a
    // zero count or a span ending before it starts, is turned into the reader's failure.
    try {
        if (kind == lookat_kind) {
            std::vector<math::vec3f> eyes(spans.size()), targets(spans.size()), ups(spans.size());
            for (std::size_t k = 0; k < spans.size(); ++k) {
                get_vec(r, eyes[k]);
                get_vec(r, targets[k]);
                get_vec(r, ups[k]);
            }
            return create_lookat_anim_channel(std::move(spans), std::move(eyes), std::move(targets), std::move(ups));
        }
        std::vector<matrix_t> matrices(spans.size());
        for (auto& m : matrices)
            for (auto& c : m.c)
                get_vec(r, c);
        return create_xform_anim_channel(std::move(spans), std::move(matrices));
    } catch (const std::invalid_argument& e) {
        plexo::value_reader_t::fail(e.what());
    }
    return nullptr;
}

// A content order: kind, spans, then the entries, so equal channels are equivalent.
auto channel_key(const anim_channel_ptr& c)
{
    // Spans are flattened first and then entries: per look-at scene the eye, target and up, three
    // floats each, and per matrix its four columns. A null channel or one of unknown kind keeps
    // kind 0 and so sorts before both real kinds.
    std::vector<float> numbers;
    int kind = 0;
    if (c) {
        for (const auto& s : c->get_scene_spans()) {
            numbers.push_back(s.start);
            numbers.push_back(s.end);
        }
        if (const auto lookat = plexo::iptr<i_skp_lookat_anim_channel_t>::query(c, iid_skp_lookat_anim_channel)) {
            kind = lookat_kind;
            for (std::size_t k = 0; k < lookat->get_eyes().size(); ++k)
                for (const auto* v : {&lookat->get_eyes()[k], &lookat->get_targets()[k], &lookat->get_ups()[k]})
                    numbers.insert(numbers.end(), {(*v)[0], (*v)[1], (*v)[2]});
        } else if (const auto xform = plexo::iptr<i_skp_xform_anim_channel_t>::query(c, iid_skp_xform_anim_channel)) {
            kind = xform_kind;
            for (const auto& m : xform->get_matrices())
                for (const auto& column : m.c)
                    numbers.insert(numbers.end(), {column[0], column[1], column[2], column[3]});
        }
    }
    return std::make_tuple(kind, std::move(numbers));
}

bool channel_less(const anim_channel_ptr& a, const anim_channel_ptr& b)
{
    // Within one kind, the numbers compare lexicographically, so a channel whose numbers are a
    // prefix of another's, such as one with fewer scenes whose leading spans match, sorts first.
    const auto ka = channel_key(a), kb = channel_key(b);
    if (std::get<0>(ka) != std::get<0>(kb))
        return std::get<0>(ka) < std::get<0>(kb);
    // Ordered like the framework's floats: NaN after every number, all NaNs equivalent.
    return std::lexicographical_compare(std::get<1>(ka).begin(), std::get<1>(ka).end(), std::get<1>(kb).begin(), std::get<1>(kb).end(),
                                        [](float x, float y) { return std::isnan(x) ? false : std::isnan(y) ? true : x < y; });
}

// The view of transform parameters laid over a node's own matrix, at `time`.
camera_view_t placed_view(const any_map& transform, const matrix_t& node_matrix, float time)
{
    const auto it = transform.find(params::_xform_type_);
    const auto* type = it == transform.end() ? nullptr : boost::any_cast<plexo::ustring>(&it->second);
    // The `_lookat_` vectors are used as they are only when the node has no matrix of its own; a
    // missing vector falls back to the default camera_view_t value.
    if (type && *type == params::_lookat_ && node_matrix == matrix_t{}) {
        const camera_view_t fallback;
        return {get(transform, params::_eye_, time, fallback.eye), get(transform, params::_target_, time, fallback.target),
                get(transform, params::_up_, time, fallback.up)};
    }
    // A channel places the view only when the node's matrix is a default matrix_t; a missing
    // channel or a node matrix falls through to the matrix path.
    if (type && *type == params::_anim_channel_)
        if (const auto channel = find_anim_channel(transform, params::_channel_); channel && node_matrix == matrix_t{})
            return channel->get_view_at(time);
    // Otherwise the parameters' matrix at `time` is composed with the node's matrix, and the view
    // is read off the result.
    return matrix_to_view(transform_matrix(transform, time) * node_matrix);
}

} // namespace

namespace detail {

plexo::value_type_t anim_channel_value_type()
{
    return plexo::make_value_type<anim_channel_ptr>("scenix.anim_channel", write_channel, read_channel, channel_less);
}

} // namespace detail

camera_view_t matrix_to_view(const matrix_t& m)
{
    camera_view_t v;
    // The eye is the translation column and d is the z axis. For example, eye (0,0,5) with z axis
    // (0,0,1) gives target (0,0,0); an eye at the origin gives target (0,0,−1), because the
    // distance never drops below 1.
    v.eye = xyz(m.c[3]);
    const math::vec3f d = normalized(xyz(m.c[2]));
    v.target = v.eye - d * std::max(std::sqrt(dot(v.eye, v.eye)), 1.f);
    v.up = normalized(xyz(m.c[1]));
    return v;
}

camera_view_t transform_view(const any_map& transform_params, float time) { return placed_view(transform_params, matrix_t{}, time); }

camera_view_t blend_views(const camera_view_t& a, const camera_view_t& b, float s)
{
    // s = 0 gives a and s = 1 gives b.
    const float r = 1.f - s;
    return {a.eye * r + b.eye * s, a.target * r + b.target * s, a.up * r + b.up * s};
}

anim_channel_ptr create_lookat_anim_channel(std::vector<scene_span_t> spans, std::vector<math::vec3f> eyes, std::vector<math::vec3f> targets,
                                            std::vector<math::vec3f> ups)
{
    return anim_channel_ptr(static_cast<i_anim_channel_t*>(
        new lookat_channel_t(std::move(spans), std::move(eyes), std::move(targets), std::move(ups))));
}

anim_channel_ptr create_lookat_anim_channel(std::vector<scene_span_t> spans, const std::vector<camera_view_t>& views)
{
    // The views are split into three parallel lists, so their length is checked against the spans
    // by the look-at constructor.
    std::vector<math::vec3f> eyes, targets, ups;
    for (const auto& v : views) {
        eyes.push_back(v.eye);
        targets.push_back(v.target);
        ups.push_back(v.up);
    }
    return create_lookat_anim_channel(std::move(spans), std::move(eyes), std::move(targets), std::move(ups));
}

anim_channel_ptr create_xform_anim_channel(std::vector<scene_span_t> spans, std::vector<matrix_t> matrices)
{
    return anim_channel_ptr(static_cast<i_anim_channel_t*>(new xform_channel_t(std::move(spans), std::move(matrices))));
}

anim_channel_ptr find_anim_channel(const any_map& params, const plexo::ustring& key)
{
    const auto it = params.find(key);
    if (it == params.end())
        return nullptr;
    // The pointer form of any_cast yields null for a value of another type, so such an entry reads
    // as no channel.
    const auto* channel = boost::any_cast<anim_channel_ptr>(&it->second);
    return channel ? *channel : nullptr;
}

bool is_animated_channel(const any_map& transform)
{
    const auto it = transform.find(params::_xform_type_);
    const auto* type = it == transform.end() ? nullptr : boost::any_cast<plexo::ustring>(&it->second);
    if (!type || *type != params::_anim_channel_)
        return false;
    const auto channel = find_anim_channel(transform, params::_channel_);
    // A single scene always gives place {0, 0}, so its view never changes with time.
    return channel && channel->get_scene_count() > 1;
}

anim_channel_ptr duplicate_anim_channel(const any_map& camera_params, const path_node_ptr& transform)
{
    if (!transform)
        return nullptr;
    // Missing transform parameters are treated as an empty map.
    const map_ptr params = transform->get_transform_params();
    const any_map placement = params ? params->get() : any_map{};
    matrix_t node_matrix;
    // A node that is not a transform keeps a default matrix_t, which the checks below read as
    // having no matrix of its own.
    if (const auto t = plexo::iptr<i_transform_t>::query(transform->get_node(), iid_transform))
        node_matrix = t->get_matrix();
    auto spans = camera_scene_spans(camera_params);
    // The copy stands at the top of the scene: a camera inside a placed hierarchy (an
    // imported model's) takes the placement of the places above it along.
    const matrix_t above = transform->get_parent_world_matrix(spans.empty() ? 0.f : spans.front().start);
    const bool on_top = above == matrix_t{};

    if (const auto it = placement.find(params::_xform_type_); it != placement.end() && on_top)
        if (const auto* type = boost::any_cast<plexo::ustring>(&it->second); type && *type == params::_anim_channel_)
            if (const auto channel = find_anim_channel(placement, params::_channel_); channel && node_matrix == matrix_t{}) {
                std::vector<camera_view_t> views;
                for (std::size_t k = 0; k < channel->get_scene_count(); ++k)
                    views.push_back(channel->get_view(k));
                // A matrix channel is copied matrix for matrix, and a look-at channel through its
                // stored vectors, so the copy keeps its kind and channel_less finds it equivalent
                // to the original.
                if (const auto xform = plexo::iptr<i_skp_xform_anim_channel_t>::query(channel, iid_skp_xform_anim_channel))
                    return create_xform_anim_channel(channel->get_scene_spans(), xform->get_matrices());
                return create_lookat_anim_channel(channel->get_scene_spans(), views);
            }

    // With no camera scenes, the span list is empty and create_lookat_anim_channel throws
    // std::invalid_argument.
    std::vector<camera_view_t> views;
    for (const auto& s : spans) {
        camera_view_t v = placed_view(placement, node_matrix, s.start);
        // Below the top, each view is carried into world space by the parent's matrix at that
        // scene's start. The up vector is renormalised because the transformed vector may not have
        // unit length.
        if (!on_top) {
            const matrix_t world = transform->get_parent_world_matrix(s.start);
            v = {transform_point(world, v.eye), transform_point(world, v.target), normalized(transform_vector(world, v.up))};
        }
        views.push_back(v);
    }
    return create_lookat_anim_channel(std::move(spans), views);
}

anim_channel_ptr duplicate_anim_channel(const map_ptr& camera_params, const path_node_ptr& transform)
{
    // A null map_ptr is treated as an empty map.
    return duplicate_anim_channel(camera_params ? camera_params->get() : any_map{}, transform);
}

} // namespace scenix
