#pragma once

// Typed reads of property maps. try_get_param answers whether the value is there with
// exactly the wanted type and leaves the output alone otherwise, so callers preset it
// with their default; get_param throws instead.

#include "plexo/any_map.h"
#include "plexo/ustring.h"

#include <boost/any.hpp>

#include <stdexcept>

namespace app {

template <class T>
bool try_get_param(const plexo::any_map& map, const plexo::ustring& key, T& out)
{
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    // Exact type only: a double where a float is wanted is a different parameter.
    const T* value = boost::any_cast<T>(&it->second);
    if (!value)
        return false;
    out = *value;
    return true;
}

template <class T>
bool try_get_param(const plexo::iptr<plexo::i_uany_map_t>& map, const plexo::ustring& key, T& out)
{
    return map && try_get_param(map->get(), key, out);
}

// The value under `key` when it has exactly type T, as a pointer into the map; null when
// the key is missing or holds another type.
template <class T>
const T* find_param(const plexo::any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

template <class T>
T* find_param(plexo::any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : boost::any_cast<T>(&it->second);
}

// The contents of a map object; empty for a null one.
inline plexo::any_map contents_of(const plexo::iptr<plexo::i_uany_map_t>& map)
{
    return map ? map->get() : plexo::any_map();
}

// Throws plexo::key_not_found for a missing key and boost::bad_any_cast for another type.
template <class T>
T get_param(const plexo::any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    if (it == map.end())
        throw plexo::key_not_found(key);
    return boost::any_cast<T>(it->second);
}

// Also throws std::runtime_error "null i_any_map_ptr_t" for an empty map object.
template <class T>
T get_param(const plexo::iptr<plexo::i_uany_map_t>& map, const plexo::ustring& key)
{
    if (!map)
        throw std::runtime_error("null i_any_map_ptr_t");
    return get_param<T>(map->get(), key);
}

} // namespace app
