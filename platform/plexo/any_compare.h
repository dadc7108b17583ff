#pragma once

#include "plexo/any_map.h"
#include "plexo/export.h"

#include <boost/any.hpp>

namespace plexo {

// A strict weak order over every value a property map holds: true when `a` orders
// before `b`. Values of different types order by a fixed type rank: the empty value
// first, then the framework's own types in a fixed order (bool, the integer types from
// signed char to unsigned long long, float, double, std::string, ustring, guid_t,
// any_map, then std::vector of bool, of each integer type, of float, double,
// std::string, ustring, any_map and boost::any), then registered types by tag, then
// any other type by its type name. Values of one type order by value: numbers
// numerically with every NaN after all other numbers and equivalent to each other (so
// -0.0 and 0.0 are equivalent), texts byte by byte, vectors and maps lexicographically.
// Two values of the same unregistered type cannot be ordered: std::runtime_error.
PLEXO_API bool any_compare(const boost::any& a, const boost::any& b);

// Lexicographic order of two maps: by key, then by value under any_compare.
PLEXO_API bool any_map_less(const any_map& a, const any_map& b);

} // namespace plexo
