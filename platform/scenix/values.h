#pragma once

// Helpers over parameter maps: merging, reading animated values, the standard maps the
// program starts from (materials, media, environment textures, procedural hair) and
// the texture entries of a map.

#include "scenix/export.h"
#include "scenix/keyframes.h"
#include "scenix/vec.h"

#include "plexo/any_map.h"

#include <boost/align/aligned_allocator.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace scenix {

using plexo::any_map;
using map_ptr = plexo::iptr<plexo::i_uany_map_t>;

// Embedded file data (JPEG images of assets and thumbnails), 64-byte aligned.
using blob_t = std::vector<std::uint8_t, boost::alignment::aligned_allocator<std::uint8_t, 64>>;

// `a` with every entry of `b` laid over it: b's values win, except that where both hold
// a nested map the two maps are merged the same way.
SCENIX_API any_map merge(const any_map& a, const any_map& b);

// The value of `key` at `time`: a plain value, or its keyframes read at that time; the
// default when the key is missing or holds another type.
SCENIX_API float get(const any_map& map, const plexo::ustring& key, float time, float fallback);
SCENIX_API math::vec2f get(const any_map& map, const plexo::ustring& key, float time, const math::vec2f& fallback);
SCENIX_API math::vec3f get(const any_map& map, const plexo::ustring& key, float time, const math::vec3f& fallback);
SCENIX_API float get(const map_ptr& map, const plexo::ustring& key, float time, float fallback);
SCENIX_API math::vec2f get(const map_ptr& map, const plexo::ustring& key, float time, const math::vec2f& fallback);
// True when `key` holds keyframes with more than one key.
SCENIX_API bool is_animated(const any_map& map, const plexo::ustring& key);

// True when a material map emits light: a side (the front, and the back of a two-sided
// material) holds an `_emission_` entry and an `_emission_power_` that is not zero.
SCENIX_API bool is_emissive(const any_map& material);
SCENIX_API bool is_emissive(const map_ptr& material);

// { _type_: _vacuum_medium_, _precedence_: precedence }.
SCENIX_API any_map make_vacuum_medium(int precedence);
// { _type_: _principled_medium_, _precedence_, _ior_ }.
SCENIX_API any_map make_principled_medium(int precedence, float ior);
// { _type_: _uniform_medium_, _precedence_, _ior_, _sigma_a_, _sigma_s_, _hg_coefficient_ }.
SCENIX_API any_map make_uniform_medium(int precedence, float ior, const math::vec3f& sigma_a, const math::vec3f& sigma_s, float hg);
// An environment texture entry: { _type_: _env_texture_, _file_path_, _scale_: colour, _gain_: intensity }.
SCENIX_API any_map make_env_texture(const std::string& file_path_utf8, const math::vec3f& colour, float intensity);
// An image texture entry: { _type_: _image_texture_, _file_path_ }.
SCENIX_API any_map make_image_texture(const std::string& file_path_utf8);
// The same with the value the texture multiplies (`_scale_`: a grey level or a colour)
// over the entries of `extra` (a mapping, a gain); the three keys above win over `extra`.
SCENIX_API any_map make_image_texture(const std::string& file_path_utf8, float value, const any_map& extra);
SCENIX_API any_map make_image_texture(const std::string& file_path_utf8, const math::vec3f& value, const any_map& extra);
// A normal-mapping entry over a texture: { _type_: _normal_mapping_, _normal_: texture }.
// Throws std::invalid_argument when `texture` holds no map.
SCENIX_API any_map make_normal_mapping(const boost::any& texture);
// A material of the given type with front and back sides of default values.
SCENIX_API any_map make_default_material(const plexo::ustring& type);
// The parameters of a new procedural hair (without surfaces).
SCENIX_API any_map make_default_procedural_hair();

// Texture entries: map[key] is a nested map with a `_type_` and a `_file_path_`, or a
// mapping entry (`_normal_mapping_`, `_bump_mapping_` under `_normal_`,
// `_vertex_displacement_` under `_displacement_`) around such a map.
SCENIX_API bool has_texture(const any_map& map, const plexo::ustring& key);
SCENIX_API bool get_texture_path(const any_map& map, const plexo::ustring& key, std::string& path_utf8);
// The image parameters of map[key]'s texture (the map holding its `_file_path_`, with its
// `_data_` when embedded): what a preview of the texture reads. False without a texture.
SCENIX_API bool get_texture_image(const any_map& map, const plexo::ustring& key, any_map& image);
// Sets target[key] to a texture entry of `type` naming `path_utf8`. With `keep`, the
// other entries of source[key] (gain, scale, mapping) are carried over when it is a
// map. Returns true when target changed.
SCENIX_API bool set_texture(any_map& target, const any_map& source, const plexo::ustring& key, const plexo::ustring& type, bool keep,
                            const std::string& path_utf8);
// The value of a parameter that may carry a texture: the plain value, or the `_scale_`
// kept beside the texture. False when neither holds a T.
SCENIX_API bool get_scale(const any_map& map, const plexo::ustring& key, float& out);
SCENIX_API bool get_scale(const any_map& map, const plexo::ustring& key, math::vec2f& out);
SCENIX_API bool get_scale(const any_map& map, const plexo::ustring& key, math::vec3f& out);
// Sets that value: beside the texture when the parameter has one, else as the plain value.
SCENIX_API void set_scale(any_map& map, const plexo::ustring& key, float value);
SCENIX_API void set_scale(any_map& map, const plexo::ustring& key, const math::vec2f& value);
SCENIX_API void set_scale(any_map& map, const plexo::ustring& key, const math::vec3f& value);
// Removes the texture entry of key; true when there was one.
SCENIX_API bool remove_texture(any_map& map, const plexo::ustring& key);
// Takes away the texture that reference[key] holds, when it is a texture of `type` (any
// type when `type` is empty), by writing target[key]: the value the texture multiplied
// (its `_scale_`; as a colour (r, g, b) when `colour`, a grey level f becoming (f, f, f))
// or, without one, no entry at all. Writing the plain value into a local map hides a
// texture the map is laid over. True when target changed.
SCENIX_API bool remove_texture(any_map& target, const any_map& reference, const plexo::ustring& key, const plexo::ustring& type, bool colour);

// The translation of a user-interface text; our texts are English only.
SCENIX_API std::string _Tr(const std::string& text);

} // namespace scenix
