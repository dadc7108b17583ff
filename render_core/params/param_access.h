#pragma once

// Typed reads of property-map values. A value matches T only when it holds exactly T:
// no conversions (an int is not a float, a 3-vector is not a 4-vector).
//
//  try_get_param: true and `out` assigned on a match; false and `out` untouched for a
//                 missing key, another type or a null map object. Set the default first.
//  get_param:     the value; throws plexo::key_not_found for a missing key,
//                 boost::bad_any_cast for another type, std::runtime_error
//                 "null i_any_map_ptr_t" for a null map object (tested first).

#include "vorta_ns.h"

#include "scenix/values.h"

#include "plexo/any_map.h"

#include <boost/any.hpp>

#include <stdexcept>

namespace VORTA_NS {

using plexo::any_map;
using i_any_map_ptr_t = plexo::iptr<plexo::i_uany_map_t>;

// Byte blobs held in property maps (embedded image files of assets), 64-byte aligned.
using byte_blob = scenix::blob_t;

namespace detail {

inline const boost::any* find_value(const any_map& map, const plexo::ustring& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

[[noreturn]] inline void null_map() { throw std::runtime_error("null i_any_map_ptr_t"); }

} // namespace detail

template <class T>
bool try_get_param(const any_map& map, const plexo::ustring& key, T& out)
{
    const boost::any* value = detail::find_value(map, key);
    if (!value)
        return false;
    const T* held = boost::any_cast<T>(value);
    if (!held)
        return false;
    if (held != &out)
        out = *held;
    return true;
}

template <class T>
bool try_get_param(const i_any_map_ptr_t& map, const plexo::ustring& key, T& out)
{
    return map && try_get_param(map->get(), key, out);
}

template <class T>
T get_param(const any_map& map, const plexo::ustring& key)
{
    const boost::any* value = detail::find_value(map, key);
    if (!value)
        throw plexo::key_not_found(key);
    return boost::any_cast<T>(*value);
}

template <class T>
T get_param(const i_any_map_ptr_t& map, const plexo::ustring& key)
{
    if (!map)
        detail::null_map();
    return get_param<T>(map->get(), key);
}

} // namespace VORTA_NS
