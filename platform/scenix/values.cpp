/*
 * Implements the parameter-map helpers: most functions look a key up in a plexo any_map and accept
 * its value only when boost::any_cast finds exactly the expected type, so a value of any other
 * type behaves like a missing key. The texture functions share one lookup path: find_map fetches a
 * nested map, and image_of steps through a mapping wrapper to the map holding `_file_path_`.
 * get_texture_path, has_texture, get_texture_image and both remove_texture overloads build on that
 * path. The make_ functions return new maps each call; default_side is rebuilt per side, so the
 * front and back of a material never share entries.
 */
#include "scenix/values.h"

#include "scenix/params.h"

#include "plexo/any_compare.h"

#include <stdexcept>

namespace scenix {

using namespace params;

// Recursion happens only when both sides hold a nested map; otherwise b's value replaces a's
// whatever its type. Example: a {x:{p:1,q:2}} merged with b {x:{q:3}} gives {x:{p:1,q:3}}, but
// with b {x:5} it gives {x:5}.
any_map merge(const any_map& a, const any_map& b)
{
    any_map r = a;
    for (const auto& [key, value] : b) {
        auto it = r.find(key);
        const auto* inner_b = boost::any_cast<any_map>(&value);
        auto* inner_a = it == r.end() ? nullptr : boost::any_cast<any_map>(&it->second);
        if (inner_a && inner_b)
            it->second = merge(*inner_a, *inner_b);
        else
            r.insert_or_assign(key, value);
    }
    return r;
}

namespace {

// The type must match exactly: a float parameter stored as an int or a double returns the
// fallback. Keyframes with no keys also return the fallback rather than being read.
template <class T>
T get_value(const any_map& map, const plexo::ustring& key, float time, const T& fallback)
{
    const auto it = map.find(key);
    if (it == map.end())
        return fallback;
    if (const T* v = boost::any_cast<T>(&it->second))
        return *v;
    if (const auto* k = boost::any_cast<keyframes_t<T>>(&it->second); k && !k->keys.empty())
        return k->at(time);
    return fallback;
}

// Null both when the key is absent and when its value is not a nested map; callers cannot tell the
// two apart.
const any_map* find_map(const any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : boost::any_cast<any_map>(&it->second);
}

// A vec4f is tested on its first three components only, so (0, 0, 0, 1) counts as zero. Keyframes
// count as nonzero if any key is. Any nested map counts as nonzero whatever it holds, and types
// not listed (int, double) count as zero.
bool is_nonzero(const boost::any& v)
{
    if (const auto* f = boost::any_cast<float>(&v))
        return *f != 0.f;
    if (const auto* c = boost::any_cast<math::vec3f>(&v))
        return (*c)[0] != 0.f || (*c)[1] != 0.f || (*c)[2] != 0.f;
    if (const auto* c = boost::any_cast<math::vec4f>(&v))
        return (*c)[0] != 0.f || (*c)[1] != 0.f || (*c)[2] != 0.f;
    if (const auto* k = boost::any_cast<keyframes_t<float>>(&v))
        return std::any_of(k->keys.begin(), k->keys.end(), [](const auto& key) { return key.second != 0.f; });
    return boost::any_cast<any_map>(&v) != nullptr; // a texture over the hemisphere
}

// Only the presence of `_emission_` is checked, not its value; both it and a nonzero
// `_emission_power_` are needed.
bool side_emits(const any_map* side)
{
    if (!side || side->find(_emission_) == side->end())
        return false;
    const auto power = side->find(_emission_power_);
    return power != side->end() && is_nonzero(power->second);
}

// Starting values for one material side; a new map is built on every call, so editing one side
// never alters another.
any_map default_side()
{
    return {
        {_basecolor_, math::vec3f{0.7f, 0.7f, 0.7f}},
        {_subsurface_, 0.f},
        {_subsurface_radius_, 0.2f},
        {_subsurface_color_, math::vec3f{0.8f, 0.3f, 0.2f}},
        {_metallic_, 0.f},
        {_specular_, 0.5f},
        {_specular_tint_, 0.f},
        {_roughness_, 0.5f},
        {_anisotropy_, 0.f},
        {_anisotropy_rotation_, 0.f},
        {_sheen_, 0.f},
        {_sheen_tint_, 0.f},
        {_clearcoat_, 0.f},
        {_clearcoat_roughness_, 0.03f},
        {_opacity_, 1.f},
        {_transmission_roughness_, 0.f},
    };
}

} // namespace

// Thin wrappers over get_value; each supported type needs its own exported overload.
float get(const any_map& map, const plexo::ustring& key, float time, float fallback) { return get_value(map, key, time, fallback); }

math::vec2f get(const any_map& map, const plexo::ustring& key, float time, const math::vec2f& fallback)
{
    return get_value(map, key, time, fallback);
}

math::vec3f get(const any_map& map, const plexo::ustring& key, float time, const math::vec3f& fallback)
{
    return get_value(map, key, time, fallback);
}

// A null map_ptr returns the fallback; otherwise the wrapped map is read like a plain any_map.
float get(const map_ptr& map, const plexo::ustring& key, float time, float fallback)
{
    return map ? get(map->get(), key, time, fallback) : fallback;
}

math::vec2f get(const map_ptr& map, const plexo::ustring& key, float time, const math::vec2f& fallback)
{
    return map ? get(map->get(), key, time, fallback) : fallback;
}

// Only keyframes of float, vec2f, vec3f and matrix_t are recognised; keyframes of any other type
// and all plain values report false.
bool is_animated(const any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    const boost::any& v = it->second;
    if (const auto* k = boost::any_cast<keyframes_t<float>>(&v))
        return k->animated();
    if (const auto* k = boost::any_cast<keyframes_t<math::vec2f>>(&v))
        return k->animated();
    if (const auto* k = boost::any_cast<keyframes_t<math::vec3f>>(&v))
        return k->animated();
    if (const auto* k = boost::any_cast<keyframes_t<matrix_t>>(&v))
        return k->animated();
    return false;
}

// The back side is only consulted when `_two_sided_` holds a bool that is true; a flag stored as
// another type counts as one-sided.
bool is_emissive(const any_map& material)
{
    if (side_emits(find_map(material, _front_)))
        return true;
    const auto two_sided = material.find(_two_sided_);
    const bool* ts = two_sided == material.end() ? nullptr : boost::any_cast<bool>(&two_sided->second);
    return ts && *ts && side_emits(find_map(material, _back_));
}

// A null map_ptr counts as not emissive.
bool is_emissive(const map_ptr& material) { return material && is_emissive(material->get()); }

any_map make_vacuum_medium(int precedence) { return {{_type_, _vacuum_medium_}, {_precedence_, precedence}}; }

any_map make_principled_medium(int precedence, float ior)
{
    return {{_type_, _principled_medium_}, {_precedence_, precedence}, {_ior_, ior}};
}

any_map make_uniform_medium(int precedence, float ior, const math::vec3f& sigma_a, const math::vec3f& sigma_s, float hg)
{
    return {{_type_, _uniform_medium_}, {_precedence_, precedence}, {_ior_, ior}, {_sigma_a_, sigma_a}, {_sigma_s_, sigma_s}, {_hg_coefficient_, hg}};
}

// The colour is stored under `_scale_` and the intensity under `_gain_`; the path is stored as a
// plexo::ustring.
any_map make_env_texture(const std::string& file_path_utf8, const math::vec3f& colour, float intensity)
{
    return {{_type_, _env_texture_}, {_file_path_, plexo::ustring(file_path_utf8)}, {_scale_, colour}, {_gain_, intensity}};
}

any_map make_image_texture(const std::string& file_path_utf8)
{
    return {{_type_, _image_texture_}, {_file_path_, plexo::ustring(file_path_utf8)}};
}

namespace {

// insert_or_assign makes the type, path and value overwrite any same-named keys in `extra`, while
// its other keys are kept.
any_map image_texture_over(const any_map& extra, const std::string& file_path_utf8, boost::any value)
{
    any_map m = extra;
    m.insert_or_assign(_type_, _image_texture_);
    m.insert_or_assign(_file_path_, plexo::ustring(file_path_utf8));
    m.insert_or_assign(_scale_, std::move(value));
    return m;
}

} // namespace

any_map make_image_texture(const std::string& file_path_utf8, float value, const any_map& extra)
{
    return image_texture_over(extra, file_path_utf8, value);
}

any_map make_image_texture(const std::string& file_path_utf8, const math::vec3f& value, const any_map& extra)
{
    return image_texture_over(extra, file_path_utf8, value);
}

// The check runs before the map is built, so nothing is returned for a non-map texture.
any_map make_normal_mapping(const boost::any& texture)
{
    if (!boost::any_cast<any_map>(&texture))
        throw std::invalid_argument("make_normal_mapping: the texture is no parameter map");
    return {{_type_, _normal_mapping_}, {_normal_, texture}};
}

// `_two_sided_` starts false, so is_emissive looks only at the front side until it is turned on.
any_map make_default_material(const plexo::ustring& type)
{
    return {{_type_, type}, {_front_, default_side()}, {_back_, default_side()}, {_two_sided_, false}};
}

// The counts and seed are stored as int, so the float get() overloads return their fallback for
// them; they must be read as int.
any_map make_default_procedural_hair()
{
    return {
        {_hair_count_, 1},
        {_random_seed_, 17},
        {_segment_count_, 5},
        {_hair_type_, _hair_flat_},
        {_length_, 0.2f},
        {_start_radius_, 0.01f},
        {_end_radius_, 0.01f},
        {_direction_fuzziness_, 0.1f},
        {_length_fuzziness_, 0.1f},
        {_dir_align_, _pos_normal_},
        {_gravity_, 0.1f},
        {_gravity_dir_, _neg_z_axis_},
    };
}

// has_texture follows the same rules as get_texture_path, so an entry whose `_file_path_` is
// neither a ustring nor a std::string counts as no texture.
bool has_texture(const any_map& map, const plexo::ustring& key)
{
    std::string ignored;
    return get_texture_path(map, key, ignored);
}

namespace {

// Only the presence of `_file_path_` counts, not its type.
bool holds_file(const any_map* m) { return m && m->count(_file_path_); }

// The map of a texture entry that names its image: the entry itself, or the texture a
// mapping entry wraps.
const any_map* image_of(const any_map* entry)
{
    if (!entry || holds_file(entry))
        return entry;
    // `_normal_` is tried before `_displacement_`, and only one level of wrapping is searched.
    for (const auto& inner : {_normal_, _displacement_})
        if (const any_map* wrapped = find_map(*entry, inner); holds_file(wrapped))
            return wrapped;
    return nullptr;
}

} // namespace

// Copies the whole map that holds the path, including any embedded `_data_`, into `image`.
bool get_texture_image(const any_map& map, const plexo::ustring& key, any_map& image)
{
    const any_map* found = image_of(find_map(map, key));
    if (!found)
        return false;
    image = *found;
    return true;
}

// Accepts the path as a plexo::ustring or a std::string; `path_utf8` is only written when true is
// returned.
bool get_texture_path(const any_map& map, const plexo::ustring& key, std::string& path_utf8)
{
    const any_map* entry = image_of(find_map(map, key));
    if (!entry)
        return false;
    const auto it = entry->find(_file_path_);
    if (it == entry->end())
        return false;
    if (const auto* u = boost::any_cast<plexo::ustring>(&it->second)) {
        path_utf8 = u->string();
        return true;
    }
    if (const auto* s = boost::any_cast<std::string>(&it->second)) {
        path_utf8 = *s;
        return true;
    }
    return false;
}

bool set_texture(any_map& target, const any_map& source, const plexo::ustring& key, const plexo::ustring& type, bool keep,
                 const std::string& path_utf8)
{
    any_map entry;
    // `keep` copies the old entry only when source[key] is a nested map; a plain value there is
    // dropped.
    if (const any_map* old = find_map(source, key); keep && old)
        entry = *old;
    // The erase runs on the new entry whether or not `keep` copied one.
    entry.erase(_data_); // embedded data belongs to the file it came from
    entry.insert_or_assign(_type_, type);
    entry.insert_or_assign(_file_path_, plexo::ustring(path_utf8));
    const any_map* current = find_map(target, key);
    std::string current_path;
    // The change test compares only the resolved path and the number of entries; the other values
    // are not compared. For a wrapped texture the path read is the inner one.
    const bool same = current && get_texture_path(target, key, current_path) && current_path == path_utf8 && current->size() == entry.size();
    target.insert_or_assign(key, std::move(entry));
    return !same;
}

namespace {

// Any nested map is treated as a texture here: one without `_scale_` gives false, as does a
// `_scale_` of another type.
template <class T>
bool get_scale_value(const any_map& map, const plexo::ustring& key, T& out)
{
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    const any_map* texture = boost::any_cast<any_map>(&it->second);
    const boost::any* value = &it->second;
    if (texture) {
        const auto s = texture->find(_scale_);
        if (s == texture->end())
            return false;
        value = &s->second;
    }
    if (const T* v = boost::any_cast<T>(value)) {
        out = *v;
        return true;
    }
    return false;
}

// The value goes inside the entry only when the entry itself holds `_file_path_`. A mapping
// wrapper, whose path sits one level down, is replaced by the plain value.
template <class T>
void set_scale_value(any_map& map, const plexo::ustring& key, const T& value)
{
    const auto it = map.find(key);
    if (it != map.end())
        if (auto* texture = boost::any_cast<any_map>(&it->second); texture && texture->count(_file_path_)) {
            texture->insert_or_assign(_scale_, value);
            return;
        }
    map.insert_or_assign(key, value);
}

} // namespace

bool get_scale(const any_map& map, const plexo::ustring& key, float& out) { return get_scale_value(map, key, out); }
bool get_scale(const any_map& map, const plexo::ustring& key, math::vec2f& out) { return get_scale_value(map, key, out); }
bool get_scale(const any_map& map, const plexo::ustring& key, math::vec3f& out) { return get_scale_value(map, key, out); }
void set_scale(any_map& map, const plexo::ustring& key, float value) { set_scale_value(map, key, value); }
void set_scale(any_map& map, const plexo::ustring& key, const math::vec2f& value) { set_scale_value(map, key, value); }
void set_scale(any_map& map, const plexo::ustring& key, const math::vec3f& value) { set_scale_value(map, key, value); }

// Erases the whole entry, including any mapping wrapper around the image.
bool remove_texture(any_map& map, const plexo::ustring& key)
{
    if (!has_texture(map, key))
        return false;
    map.erase(key);
    return true;
}

namespace {

// The plain value a texture multiplied, as the parameter holds it; empty without one.
boost::any plain_value_of(const any_map& image, bool colour)
{
    // Without a `_scale_` this returns an empty any, which the caller reads as "erase the entry".
    const auto it = image.find(_scale_);
    if (it == image.end())
        return {};
    if (!colour)
        return it->second;
    // For colours, a grey level f becomes (f, f, f) and a vec4f loses its fourth component; a
    // vec3f or any other type passes through unchanged.
    if (const auto* f = boost::any_cast<float>(&it->second))
        return math::vec3f(*f, *f, *f);
    if (const auto* c = boost::any_cast<math::vec4f>(&it->second))
        return math::vec3f((*c)[0], (*c)[1], (*c)[2]);
    return it->second;
}

// Two values count as equal when neither orders before the other under plexo::any_compare.
bool same_value(const boost::any& a, const boost::any& b) { return !plexo::any_compare(a, b) && !plexo::any_compare(b, a); }

// An empty type matches any entry; otherwise `_type_` must hold a ustring equal to `type`.
bool is_of_type(const any_map& entry, const plexo::ustring& type)
{
    if (type.empty())
        return true;
    const auto it = entry.find(_type_);
    const auto* t = it == entry.end() ? nullptr : boost::any_cast<plexo::ustring>(&it->second);
    return t && *t == type;
}

} // namespace

bool remove_texture(any_map& target, const any_map& reference, const plexo::ustring& key, const plexo::ustring& type, bool colour)
{
    const any_map* entry = find_map(reference, key);
    const any_map* image = image_of(entry);
    // The type is checked on the outer entry, so for a wrapped texture it is the mapping's type
    // that must match, not the image's.
    if (!image || !is_of_type(*entry, type))
        return false;
    boost::any plain = plain_value_of(*image, colour); // read before target changes: it may be the reference
    const auto it = target.find(key);
    if (plain.empty()) {
        if (it == target.end())
            return false;
        target.erase(it);
        return true;
    }
    // Returns false without writing when target already holds an equal plain value, so callers can
    // skip redundant updates.
    if (it != target.end() && same_value(it->second, plain))
        return false;
    target.insert_or_assign(key, std::move(plain));
    return true;
}

// Returns the text unchanged.
std::string _Tr(const std::string& text) { return text; }

} // namespace scenix
