#include "app/core/materials/material_values.h"

#include "app/core/document/param_access.h"

#include "scenix/params.h"
#include "scenix/values.h"

namespace app {

namespace sp = scenix::params;

namespace {

// Whether `_medium_` holds a medium map (not a texture): its value is the index of refraction.
bool holds_medium(const plexo::any_map& map, const plexo::ustring& key)
{
    return key == sp::_medium_ && !scenix::has_texture(map, key) && find_param<plexo::any_map>(map, key);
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
    if (scenix::get_scale(map, key, out))
        return true;
    if (!scenix::has_texture(map, key))
        return false;
    const plexo::any_map* entry = find_param<plexo::any_map>(map, key);
    if (entry && entry->count(sp::_scale_))
        return false; // a value of another type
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
    if (holds_medium(map, key))
        return read_value(*find_param<plexo::any_map>(map, key), sp::_ior_, out);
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
    if (holds_medium(map, key)) {
        plexo::any_map* medium = find_param<plexo::any_map>(map, key);
        // A texture in the index gives way only to a number other than the one the row
        // shows for it: a drag that comes back to it, or the shown value typed again,
        // leaves the texture where it is.
        float shown = 0.0f;
        if (scenix::has_texture(*medium, sp::_ior_) && read_value(*medium, sp::_ior_, shown) && shown == value)
            return;
        medium->insert_or_assign(sp::_ior_, value);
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
