#pragma once

// How the material page reads and writes the value of one parameter of a material (or
// node) map. A parameter holds a plain value or a texture entry (a nested map naming an
// image, possibly wrapped in a normal, bump or displacement mapping); a textured
// parameter keeps its value beside the texture as `_scale_`, so editing the value keeps
// the texture. The index of refraction row edits the medium: when `_medium_` holds a
// medium map, its value is the medium's `_ior_`.

#include "scenix/vec.h"

#include "plexo/any_map.h"
#include "plexo/ustring.h"

namespace app {

using material_vec2 = scenix::math::vec2f;
using material_vec3 = scenix::math::vec3f;

// The value shown for `key`; false when the map holds none of this type. A texture without
// a value of its own counts as 1 (white for a colour): what the renderer multiplies it by.
bool read_material_value(const plexo::any_map& map, const plexo::ustring& key, float& out);
bool read_material_value(const plexo::any_map& map, const plexo::ustring& key, material_vec2& out);
bool read_material_value(const plexo::any_map& map, const plexo::ustring& key, material_vec3& out);

// Writes the value: beside a texture, into a medium map's `_ior_`, else as the plain value
// (replacing whatever else the entry held).
void write_material_value(plexo::any_map& map, const plexo::ustring& key, float value);
void write_material_value(plexo::any_map& map, const plexo::ustring& key, const material_vec2& value);
void write_material_value(plexo::any_map& map, const plexo::ustring& key, const material_vec3& value);

} // namespace app
