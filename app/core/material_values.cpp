/*
 * Reads and writes one float, vec2 or vec3 material parameter in a parameter map. A plain value
 * sits under the key itself, and a textured parameter keeps its value in the texture entry's
 * _scale_ field. An untextured medium map's float is its _ior_.
 */
#include "app/core/material_values.h"

#include "app/core/param_access.h"

#include "scenix/params.h"
#include "scenix/values.h"

namespace app {

namespace sp = scenix::params;

namespace {

// A medium map under `_medium_` (not a texture): its value is the index of refraction.
const plexo::any_map* medium_of(const plexo::any_map& map, const plexo::ustring& key)
{
    // Only the _medium_ key is treated as a medium, and only while it is not textured; a textured
    // medium takes the ordinary scale path.
    if (key != sp::_medium_ || scenix::has_texture(map, key))
        return nullptr;
    return find_param<plexo::any_map>(map, key);
}

template <class T>
T unit_value();
template <>
float unit_value<float>()
{
    return 1.0f;
}
template <>
material_vec2 unit_value<material_vec2>()
{
    return {1.0f, 1.0f};
}
template <>
material_vec3 unit_value<material_vec3>()
{
    return {1.0f, 1.0f, 1.0f};
}

template <class T>
bool read_value(const plexo::any_map& map, const plexo::ustring& key, T& out)
{
    // scenix::get_scale is asked first. The entry itself is looked at only when that fails and the
    // key holds a texture.
    if (scenix::get_scale(map, key, out))
        return true;
    if (!scenix::has_texture(map, key))
        return false;
    const plexo::any_map* entry = find_param<plexo::any_map>(map, key);
    if (entry && entry->count(sp::_scale_))
        return false; // a value of another type
    // A texture entry without any _scale_ reads as the unit value, for example {1, 1, 1} for a
    // vec3, so an unscaled texture reads as a factor of one.
    out = unit_value<T>();
    return true;
}

template <class T>
void write_value(plexo::any_map& map, const plexo::ustring& key, const T& value)
{
    if (scenix::has_texture(map, key)) {
        // The entry itself (a mapping around the image included) keeps the value, where
        // scenix::get_scale reads it.
        find_param<plexo::any_map>(map, key)->insert_or_assign(sp::_scale_, value);
        return;
    }
    map.insert_or_assign(key, value);
}

} // namespace

bool read_material_value(const plexo::any_map& map, const plexo::ustring& key, float& out)
{
    if (const plexo::any_map* medium = medium_of(map, key)) {
        const auto it = medium->find(sp::_ior_);
        // A pointer any_cast gives null for an _ior_ of another type, so such an IOR reads as
        // absent and the read fails.
        const float* ior = it == medium->end() ? nullptr : boost::any_cast<float>(&it->second);
        if (!ior)
            return false;
        out = *ior;
        return true;
    }
    return read_value(map, key, out);
}

bool read_material_value(const plexo::any_map& map, const plexo::ustring& key, material_vec2& out)
{
    return read_value(map, key, out);
}

bool read_material_value(const plexo::any_map& map, const plexo::ustring& key, material_vec3& out)
{
    return read_value(map, key, out);
}

void write_material_value(plexo::any_map& map, const plexo::ustring& key, float value)
{
    if (medium_of(map, key)) {
        find_param<plexo::any_map>(map, key)->insert_or_assign(sp::_ior_, value);
        return;
    }
    write_value(map, key, value);
}

void write_material_value(plexo::any_map& map, const plexo::ustring& key, const material_vec2& value)
{
    write_value(map, key, value);
}

void write_material_value(plexo::any_map& map, const plexo::ustring& key, const material_vec3& value)
{
    write_value(map, key, value);
}

} // namespace app
