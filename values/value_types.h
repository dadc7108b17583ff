/*
 * Gives each type a property value may carry an alias and lists each type once, with its archived
 * name, in an X-macro that the registry initializer expands into one registration per entry. The
 * registry is a map keyed by name, so a repeated name would keep only the last type registered
 * under it. save_any also picks among entries in byte order of names, not in the order listed
 * here. A new type needs its alias and an X entry; if its name begins with "wstring", it also
 * needs a branch in narrow_counterpart, which otherwise throws std::logic_error on the first save.
 * The names "double" and "float" also select save_any's NaN handling.
 */
#pragma once

// The 43 value types a property value may hold, with the names they are archived under.
// Each name names exactly one type and each type has exactly one name; no other type can be
// written or read as a property value.

#include "values/bmp_image.h"
#include "values/interpolation_curve_builder.h"
#include "values/math_vec.h"

#include <boost/any.hpp>
#include <boost/serialization/export.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// The parameter map: a map from text to further property values, nested at any depth.
using parameter_map_t = std::map<std::string, boost::any>;

namespace value_type {
using vec2i = math::vec2<std::int32_t>;
using vec2f = math::vec2<float>;
using vec3f = math::vec3<float>;
using vec4f = math::vec4<float>;
using vec2d = math::vec2<double>;
using vec3d = math::vec3<double>;
using vec4d = math::vec4<double>;
using float_vector = std::vector<float>;
using float_vector_vector = std::vector<std::vector<float>>;
using int_vector = std::vector<std::int32_t>;
using uint_vector = std::vector<std::uint32_t>;
using long_vector = std::vector<long>;          // elements archived as 32 bits
using ulong_vector = std::vector<unsigned long>; // elements archived as 32 bits
using int_set = std::set<int>;
using vec2d_vector = std::vector<vec2d>;
using vec4f_float_pair = std::pair<vec4f, float>;
using parameter_map_vector = std::vector<parameter_map_t>;
using string_string_pair_vector = std::vector<std::pair<std::string, std::string>>;
using wstring_string_pair_vector = std::vector<std::pair<std::wstring, std::string>>;
using wstring_wstring_pair_vector = std::vector<std::pair<std::wstring, std::wstring>>;
using wstring_vector = std::vector<std::wstring>;
using string_vector = std::vector<std::string>;
using string_set = std::set<std::string>;
using double_vector = std::vector<double>;
using vec3d_vector = std::vector<vec3d>;
using double_vector_vector = std::vector<std::vector<double>>;
using string_float_pair = std::pair<std::string, float>;
using wstring_float_pair = std::pair<std::wstring, float>;
using string_any_pair_vector = std::vector<std::pair<std::wstring, boost::any>>; // wide keys
using any_vector = std::vector<boost::any>;
using interpolation_curve_builder_d = numeric::InterpolationCurveBuilder<double>;
using int_int_map = std::map<int, int>;
using bmp_image = image::bmp_image;
using vec4f_bmp_image_pair = std::pair<vec4f, image::bmp_image>;
} // namespace value_type

} // namespace qv

// X(name, type) for every registered value type, in registration order. On this platform
// std::size_t is unsigned long, so a single unsigned long is written as "size_t".
#define QV_REGISTERED_VALUE_TYPES(X)                                                             \
    X("bool", bool)                                                                              \
    X("float", float)                                                                            \
    X("double", double)                                                                          \
    X("int", std::int32_t)                                                                       \
    X("uint", std::uint32_t)                                                                     \
    X("size_t", std::size_t)                                                                     \
    X("string", std::string)                                                                     \
    X("wstring", std::wstring)                                                                   \
    X("float_vector", qv::value_type::float_vector)                                              \
    X("float_vector_vector", qv::value_type::float_vector_vector)                                \
    X("int_vector", qv::value_type::int_vector)                                                  \
    X("uint_vector", qv::value_type::uint_vector)                                                \
    X("long_vector", qv::value_type::long_vector)                                                \
    X("ulong_vector", qv::value_type::ulong_vector)                                              \
    X("int_set", qv::value_type::int_set)                                                        \
    X("vec2i", qv::value_type::vec2i)                                                            \
    X("vec2f", qv::value_type::vec2f)                                                            \
    X("vec3f", qv::value_type::vec3f)                                                            \
    X("vec4f", qv::value_type::vec4f)                                                            \
    X("vec2d", qv::value_type::vec2d)                                                            \
    X("vec2d_vector", qv::value_type::vec2d_vector)                                              \
    X("vec3d", qv::value_type::vec3d)                                                            \
    X("vec4d", qv::value_type::vec4d)                                                            \
    X("vec4f_float_pair", qv::value_type::vec4f_float_pair)                                      \
    X("parameter_map_vector", qv::value_type::parameter_map_vector)                              \
    X("parameter_map", qv::parameter_map_t)                                                      \
    X("string_string_pair_vector", qv::value_type::string_string_pair_vector)                    \
    X("wstring_string_pair_vector", qv::value_type::wstring_string_pair_vector)                  \
    X("wstring_wstring_pair_vector", qv::value_type::wstring_wstring_pair_vector)                \
    X("wstring_vector", qv::value_type::wstring_vector)                                          \
    X("string_vector", qv::value_type::string_vector)                                            \
    X("string_set", qv::value_type::string_set)                                                  \
    X("double_vector", qv::value_type::double_vector)                                            \
    X("vec3d_vector", qv::value_type::vec3d_vector)                                              \
    X("double_vector_vector", qv::value_type::double_vector_vector)                              \
    X("string_float_pair", qv::value_type::string_float_pair)                                    \
    X("wstring_float_pair", qv::value_type::wstring_float_pair)                                  \
    X("string_any_pair_vector", qv::value_type::string_any_pair_vector)                          \
    X("any_vector", qv::value_type::any_vector)                                                  \
    X("interpolation_curve_builder_d", qv::value_type::interpolation_curve_builder_d)            \
    X("int_int_map", qv::value_type::int_int_map)                                                \
    X("bmp_image", qv::value_type::bmp_image)                                                    \
    X("vec4f_bmp_image_pair", qv::value_type::vec4f_bmp_image_pair)

// Declares "qv_parameter_map_t" as the export key that Boost associates with parameter_map_t. The
// key is fixed text, so renaming the alias leaves it unchanged, while editing the text changes the
// name recorded for the type.
BOOST_CLASS_EXPORT_KEY2(qv::parameter_map_t, "qv_parameter_map_t")
