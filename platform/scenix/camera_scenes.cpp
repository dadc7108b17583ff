/*
 * Reads a camera's scene list, or the one default scene when it has none, and turns it into
 * timeline spans that the queries and edits index by scene. Scene-list edits copy the list, change
 * the copy and write it to out[_scenes_]. Per-parameter edits turn a stored value into one entry
 * per old scene, apply the same index edit to that vector and store the result keyed on the new
 * spans. A plain value, keyframes or an animation channel all go through this path. For an add or
 * remove, `camera` must already hold the edited list, because the old scene count is derived from
 * it.
 */
#include "scenix/camera_scenes.h"

#include "scenix/ids.h"
#include "scenix/keyframes.h"
#include "scenix/params.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace scenix {

namespace {

using scene_list_t = std::vector<any_map>;

// `_scenes_` as stored, or the one scene a camera without a list has.
scene_list_t scene_list(const any_map& camera)
{
    // Two stored forms are read. An empty list of either form counts as no list and yields the
    // default scene.
    if (const auto it = camera.find(params::_scenes_); it != camera.end()) {
        if (const auto* list = boost::any_cast<scene_list_t>(&it->second); list && !list->empty())
            return *list;
        // An entry that is not a map becomes an empty map, so duration() reads its scene and
        // transition as 1 each.
        if (const auto* list = boost::any_cast<std::vector<boost::any>>(&it->second); list && !list->empty()) {
            scene_list_t maps;
            for (const auto& entry : *list) {
                const auto* m = boost::any_cast<any_map>(&entry);
                maps.push_back(m ? *m : any_map{});
            }
            return maps;
        }
    }
    // Gives a camera without a list the durations 1 and 1 stated for that case.
    return {any_map{{params::_name_, std::string("Scene 1")}, {params::_scene_dt_, 1.f}, {params::_transition_dt_, 1.f}}};
}

// A duration as the timeline uses it: 1 when missing or unreadable, never negative.
float duration(const any_map& scene, const plexo::ustring& key)
{
    const auto it = scene.find(key);
    const auto* f = it == scene.end() ? nullptr : boost::any_cast<float>(&it->second);
    // NaN reads as 1 and a negative value as 0. Infinity passes through unchanged.
    if (!f || std::isnan(*f))
        return 1.f;
    return std::max(*f, 0.f);
}

// The last scene's transition adds nothing, since no scene follows it. For example, durations (2,
// 1) and (3, 1) give spans [0, 2] and [3, 6].
std::vector<scene_span_t> spans_of(const scene_list_t& scenes)
{
    std::vector<scene_span_t> spans;
    float start = 0.f;
    for (const auto& scene : scenes) {
        const float end = start + duration(scene, params::_scene_dt_);
        spans.push_back({start, end});
        start = end + duration(scene, params::_transition_dt_);
    }
    return spans;
}

void check_index(int k, std::size_t count)
{
    // Negative k is rejected before the conversion to size_t. A count of 0 rejects every k.
    if (k < 0 || std::size_t(k) >= count)
        throw std::out_of_range("camera scene " + std::to_string(k) + " of " + std::to_string(count));
}

any_map camera_map(const path_node_ptr& node)
{
    // Null and non-camera nodes throw here. The overloads that return a fallback test is_camera
    // first instead.
    if (!node || !plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), iid_camera))
        throw std::out_of_range("no camera");
    const map_ptr params = node->get_params();
    // A node without parameters reads as an empty map, which has the one default scene.
    return params ? params->get() : any_map{};
}

bool is_camera(const path_node_ptr& node) { return node && plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), iid_camera); }

const any_map& map_of(const map_ptr& m)
{
    // Static, so the returned reference outlives the call even for a null map.
    static const any_map empty;
    return m ? m->get() : empty;
}

std::string unused_scene_name(const scene_list_t& scenes)
{
    std::set<std::string> taken;
    for (const auto& s : scenes)
        if (const auto it = s.find(params::_name_); it != s.end())
            if (const auto* name = boost::any_cast<std::string>(&it->second))
                taken.insert(*name);
    // Counting starts after the scene count. With "Scene 1" and "Scene 2" taken, "Scene 3" is
    // tried first, and "Scene 4" if that is taken too. Only names stored as std::string count as
    // taken.
    for (std::size_t n = scenes.size() + 1;; ++n)
        if (const std::string name = "Scene " + std::to_string(n); !taken.count(name))
            return name;
}

// ---- Per-scene values ------------------------------------------------------------

// The value a reader assumes for a missing per-scene parameter.
template <class T>
std::optional<T> reader_default(const plexo::ustring& name)
{
    // Names without a default here give nullopt, and update_value then uses the new value in every
    // scene.
    if constexpr (std::is_same_v<T, float>) {
        if (name == params::_fov_)
            return 30.f;
        if (name == params::_lens_radius_)
            return 0.f;
        if (name == params::_focal_distance_ || name == params::_scale_)
            return 1.f;
    } else if constexpr (std::is_same_v<T, math::vec2f>) {
        if (name == params::_center_)
            return math::vec2f{0.f, 0.f};
    }
    return std::nullopt;
}

// One value per scene from a stored value. `old_spans` is the timeline the value was
// keyed on (used only when the keys are not two per scene).
template <class T>
std::optional<std::vector<T>> scene_values(const boost::any& stored, std::size_t n, const std::vector<scene_span_t>& old_spans)
{
    // A plain value is repeated for every scene.
    if (const auto* plain = boost::any_cast<T>(&stored))
        return std::vector<T>(n, *plain);
    const auto* keys = boost::any_cast<keyframes_t<T>>(&stored);
    // Nullopt when the value is not of type T or has no keys. This lets a caller try the next
    // type.
    if (!keys || keys->keys.empty())
        return std::nullopt;
    std::vector<T> values;
    for (std::size_t k = 0; k < n; ++k) {
        // Two keys per scene take each pair's start key. Otherwise the keys are sampled at the old
        // starts when the span count matches. Failing that, key k is used, clamped to the last
        // key: 3 keys for 4 scenes give keys 0, 1, 2, 2.
        if (keys->keys.size() == 2 * n)
            values.push_back(keys->keys[2 * k].second);
        else if (old_spans.size() == n)
            values.push_back(keys->at(old_spans[k].start));
        else
            values.push_back(keys->keys[std::min(k, keys->keys.size() - 1)].second);
    }
    return values;
}

// Values stored for `spans`: plain for one scene, else held over each scene's span.
template <class T>
boost::any stored_values(const std::vector<T>& values, const std::vector<scene_span_t>& spans)
{
    if (values.size() == 1)
        return values.front();
    keyframes_t<T> keys;
    // Spans [0, 2] and [3, 6] with values a and b give keys (0, a), (2, a), (3, b), (6, b). Each
    // scene holds its value, and only the gap between keys moves.
    for (std::size_t k = 0; k < values.size(); ++k) {
        keys.keys.emplace_back(spans[k].start, values[k]);
        keys.keys.emplace_back(spans[k].end, values[k]);
    }
    return keys;
}

// A channel's entries, fitted to n scenes (a shorter channel repeats its last entry).
template <class E>
std::vector<E> fitted(std::vector<E> entries, std::size_t n)
{
    // Extra entries are dropped and missing ones copy the last entry. An empty channel stays
    // empty.
    if (entries.empty())
        return entries;
    entries.resize(n, entries.back());
    return entries;
}

std::vector<camera_view_t> channel_views(const anim_channel_ptr& channel)
{
    std::vector<camera_view_t> views;
    for (std::size_t k = 0; k < channel->get_scene_count(); ++k)
        views.push_back(channel->get_view(k));
    return views;
}

// One edit of a list of per-scene entries, for every entry type.
struct list_edit_any_t {
    std::function<void(std::vector<float>&)> f;
    std::function<void(std::vector<math::vec2f>&)> v2;
    std::function<void(std::vector<math::vec3f>&)> v3;
    std::function<void(std::vector<camera_view_t>&)> views;
    std::function<void(std::vector<matrix_t>&)> matrices;

    template <class Op>
    static list_edit_any_t of(Op op)
    {
        // Each std::function gets its own copy of op. The operation must therefore compile for all
        // five vector types.
        return {op, op, op, op, op};
    }
    void operator()(std::vector<float>& v) const { f(v); }
    void operator()(std::vector<math::vec2f>& v) const { v2(v); }
    void operator()(std::vector<math::vec3f>& v) const { v3(v); }
    void operator()(std::vector<camera_view_t>& v) const { views(v); }
    void operator()(std::vector<matrix_t>& v) const { matrices(v); }
};

template <class T>
bool edit_typed(const boost::any& stored, std::size_t n_old, const std::vector<scene_span_t>& old_spans,
                const std::vector<scene_span_t>& new_spans, const list_edit_any_t& edit, boost::any& result)
{
    // Returns false without touching `result` when the stored value is not of type T, so the calls
    // can be chained with ||.
    auto values = scene_values<T>(stored, n_old, old_spans);
    if (!values)
        return false;
    edit(*values);
    result = stored_values(*values, new_spans);
    return true;
}

// source[name] with its per-scene entries edited and keyed on `new_spans`. A value of
// another type is carried over as it is.
void edit_parameter(const any_map& source, const plexo::ustring& name, std::size_t n_old, const std::vector<scene_span_t>& new_spans,
                    const list_edit_any_t& edit, any_map& out)
{
    const auto it = source.find(name);
    // A missing parameter leaves out[name] unwritten, so the caller's copy keeps it absent.
    if (it == source.end())
        return;
    const boost::any& stored = it->second;
    // Channel entries are first fitted to the old scene count, so the edit's indices refer to the
    // old scenes. The channel is then rebuilt on the new spans with the same kind, matrices or
    // look-at views.
    if (const auto channel = find_anim_channel(source, name)) {
        if (const auto xform = plexo::iptr<i_skp_xform_anim_channel_t>::query(channel, iid_skp_xform_anim_channel)) {
            auto matrices = fitted(xform->get_matrices(), n_old);
            edit(matrices);
            out[name] = create_xform_anim_channel(new_spans, std::move(matrices));
        } else {
            auto views = fitted(channel_views(channel), n_old);
            edit(views);
            out[name] = create_lookat_anim_channel(new_spans, views);
        }
        return;
    }
    // The old timeline comes from `source`. A source without a scene list yields one span, which
    // scene_values uses only when there is one scene.
    const auto old_spans = camera_scene_spans(source);
    boost::any result;
    // Types are tried as float, then vec2f, then vec3f, and the first match wins.
    if (edit_typed<float>(stored, n_old, old_spans, new_spans, edit, result) ||
        edit_typed<math::vec2f>(stored, n_old, old_spans, new_spans, edit, result) ||
        edit_typed<math::vec3f>(stored, n_old, old_spans, new_spans, edit, result))
        out[name] = std::move(result);
    else
        out[name] = stored;
}

template <class T>
void update_value(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const T& value, any_map& out)
{
    // The timeline and index come from `camera`, while the stored value is decoded against the
    // source's own spans.
    const auto spans = camera_scene_spans(camera);
    check_index(k, spans.size());
    std::optional<std::vector<T>> values;
    if (const auto it = source.find(name); it != source.end())
        values = scene_values<T>(it->second, spans.size(), camera_scene_spans(source));
    // A missing or unreadable value fills every scene with the reader default. For example,
    // setting `_fov_` to 45 for scene 1 of 3 gives 30, 45, 30.
    if (!values)
        values = std::vector<T>(spans.size(), reader_default<T>(name).value_or(value));
    (*values)[std::size_t(k)] = value;
    out[name] = stored_values(*values, spans);
}

} // namespace

// ---- Timeline -----------------------------------------------------------------------

std::vector<scene_span_t> camera_scene_spans(const any_map& camera) { return spans_of(scene_list(camera)); }

int camera_scene_count(const any_map& camera) { return int(scene_list(camera).size()); }
int camera_scene_count(const map_ptr& camera) { return camera_scene_count(map_of(camera)); }
// A path node that is not a camera counts 0 scenes instead of throwing.
int camera_scene_count(const path_node_ptr& camera) { return is_camera(camera) ? camera_scene_count(camera_map(camera)) : 0; }

int camera_current_scene(const any_map& camera)
{
    const auto it = camera.find(params::_current_scene_);
    if (it == camera.end())
        return 0;
    // A value stored as another type reads as 0.
    const auto* k = boost::any_cast<int>(&it->second);
    return k ? *k : 0;
}
// Only the pointer and node overloads can report -1.
int camera_current_scene(const map_ptr& camera) { return camera ? camera_current_scene(camera->get()) : -1; }
int camera_current_scene(const path_node_ptr& camera) { return is_camera(camera) ? camera_current_scene(camera_map(camera)) : -1; }

float camera_current_time(const any_map& camera)
{
    const auto spans = camera_scene_spans(camera);
    // An out-of-range index reads the nearest scene: 5 with 3 scenes gives scene 2's start, and -1
    // gives scene 0's.
    const int k = std::clamp(camera_current_scene(camera), 0, int(spans.size()) - 1);
    return spans[std::size_t(k)].start;
}
float camera_current_time(const map_ptr& camera) { return camera ? camera_current_time(camera->get()) : 0.f; }
float camera_current_time(const path_node_ptr& camera) { return is_camera(camera) ? camera_current_time(camera_map(camera)) : 0.f; }

float camera_scene_time(const any_map& camera, int k)
{
    const auto spans = camera_scene_spans(camera);
    check_index(k, spans.size());
    return spans[std::size_t(k)].start;
}
// A null map reads as one default scene, so only k = 0 succeeds, giving 0.
float camera_scene_time(const map_ptr& camera, int k) { return camera_scene_time(map_of(camera), k); }
float camera_scene_time(const path_node_ptr& camera, int k) { return camera_scene_time(camera_map(camera), k); }

float camera_scene_end_time(const any_map& camera, int k)
{
    const auto spans = camera_scene_spans(camera);
    check_index(k, spans.size());
    return spans[std::size_t(k)].end;
}
float camera_scene_end_time(const map_ptr& camera, int k) { return camera_scene_end_time(map_of(camera), k); }
float camera_scene_end_time(const path_node_ptr& camera, int k) { return camera_scene_end_time(camera_map(camera), k); }

int camera_find_scene(const any_map& camera, float time, bool& moving)
{
    const auto spans = camera_scene_spans(camera);
    // Finds the first span that starts after `time`. The scene before it is the answer.
    const auto after = std::upper_bound(spans.begin(), spans.end(), time, [](float t, const scene_span_t& s) { return t < s.start; });
    moving = false;
    // A time before the first start gives scene 0, not moving.
    if (after == spans.begin())
        return 0;
    const auto k = int(after - spans.begin()) - 1;
    // With spans [0, 2] and [3, 6], time 2.5 gives scene 0, moving. Time 7 gives scene 1, not
    // moving, since the last scene has no next scene.
    moving = time > spans[std::size_t(k)].end && after != spans.end();
    return k;
}
int camera_find_scene(const map_ptr& camera, float time, bool& moving) { return camera_find_scene(map_of(camera), time, moving); }
int camera_find_scene(const path_node_ptr& camera, float time, bool& moving) { return camera_find_scene(camera_map(camera), time, moving); }

int camera_find_scene(const any_map& camera, float time)
{
    bool moving = false;
    return camera_find_scene(camera, time, moving);
}
int camera_find_scene(const map_ptr& camera, float time) { return camera_find_scene(map_of(camera), time); }
int camera_find_scene(const path_node_ptr& camera, float time) { return camera_find_scene(camera_map(camera), time); }

// ---- Scene-list edits -------------------------------------------------------------

void add_scene(const any_map& camera, int i, any_map& out)
{
    // The index is checked before the copy. The new scene keeps every entry of scene i except its
    // name.
    auto scenes = scene_list(camera);
    check_index(i, scenes.size());
    any_map scene = scenes[std::size_t(i)];
    scene[params::_name_] = unused_scene_name(scenes);
    scenes.insert(scenes.begin() + i + 1, std::move(scene));
    out[params::_scenes_] = std::move(scenes);
}

void remove_scene(const any_map& camera, int i, any_map& out)
{
    auto scenes = scene_list(camera);
    check_index(i, scenes.size());
    // Checked after the index, so a bad index throws out_of_range rather than invalid_argument.
    if (scenes.size() == 1)
        throw std::invalid_argument("a camera keeps at least one scene");
    scenes.erase(scenes.begin() + i);
    out[params::_scenes_] = std::move(scenes);
}

void swap_scenes(const any_map& camera, int i, int j, any_map& out)
{
    auto scenes = scene_list(camera);
    check_index(i, scenes.size());
    check_index(j, scenes.size());
    std::swap(scenes[std::size_t(i)], scenes[std::size_t(j)]);
    out[params::_scenes_] = std::move(scenes);
}

// Nothing is written when validation throws. A camera without a list gets its default scene
// written out explicitly.
void update_skp_dts(const any_map& camera, int l, float dt, float transition, any_map& out)
{
    auto scenes = scene_list(camera);
    check_index(l, scenes.size());
    if (!std::isfinite(dt) || !std::isfinite(transition) || dt < 0.f || transition < 0.f)
        throw std::invalid_argument("scene durations are finite and not negative");
    scenes[std::size_t(l)][params::_scene_dt_] = dt;
    scenes[std::size_t(l)][params::_transition_dt_] = transition;
    out[params::_scenes_] = std::move(scenes);
}

// ---- Per-scene parameter edits ----------------------------------------------------

void add_scene(const any_map& camera, int i, const any_map& source, const plexo::ustring& name, any_map& out)
{
    const auto spans = camera_scene_spans(camera);
    // `camera` already holds the added scene, so the old list has one scene fewer. A camera still
    // at one scene makes n_old 0, and every i then throws.
    const std::size_t n_old = spans.size() - 1;
    check_index(i, n_old);
    // The new entry copies entry i and goes right after it, like the scene itself.
    edit_parameter(source, name, n_old, spans, list_edit_any_t::of([i](auto& v) { v.insert(v.begin() + i + 1, v[std::size_t(i)]); }), out);
}

void remove_scene(const any_map& camera, int i, const any_map& source, const plexo::ustring& name, any_map& out)
{
    const auto spans = camera_scene_spans(camera);
    // `camera` has already lost the scene, so the old list had one more.
    const std::size_t n_old = spans.size() + 1;
    check_index(i, n_old);
    edit_parameter(source, name, n_old, spans, list_edit_any_t::of([i](auto& v) { v.erase(v.begin() + i); }), out);
}

void swap_scenes(const any_map& camera, int i, int j, const any_map& source, const plexo::ustring& name, any_map& out)
{
    const auto spans = camera_scene_spans(camera);
    check_index(i, spans.size());
    check_index(j, spans.size());
    edit_parameter(source, name, spans.size(), spans,
                   list_edit_any_t::of([i, j](auto& v) { std::swap(v[std::size_t(i)], v[std::size_t(j)]); }), out);
}

void update_skp_dts(const any_map& camera, const any_map& source, const plexo::ustring& name, int l, any_map& out)
{
    const auto spans = camera_scene_spans(camera);
    check_index(l, spans.size());
    // The identity edit re-keys the values on the new spans. Changed durations move every later
    // scene's key times.
    edit_parameter(source, name, spans.size(), spans, list_edit_any_t::of([](auto&) {}), out);
}

void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, float value, any_map& out)
{
    update_value(camera, source, name, k, value, out);
}

void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const math::vec2f& value, any_map& out)
{
    update_value(camera, source, name, k, value, out);
}

void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const math::vec3f& value, any_map& out)
{
    update_value(camera, source, name, k, value, out);
}

void update_scene(const any_map& camera, const any_map& source, const plexo::ustring& name, int k, const math::vec3f& eye,
                  const math::vec3f& target, const math::vec3f& up, any_map& out)
{
    const auto spans = camera_scene_spans(camera);
    check_index(k, spans.size());
    std::vector<camera_view_t> views;
    // Existing views are fitted to the new scene count before scene k is replaced.
    if (const auto channel = find_anim_channel(source, name))
        views = fitted(channel_views(channel), spans.size());
    else
        for (const auto& s : spans)
            views.push_back(transform_view(source, s.start));
    views[std::size_t(k)] = {eye, target, up};
    // The result is a look-at channel even when the source held a matrix channel.
    out[name] = create_lookat_anim_channel(spans, views);
}

} // namespace scenix
