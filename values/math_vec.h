/*
 * Two-, three- and four-component aggregates with value-initialized members and member-wise
 * equality, plus free serialize overloads that Boost.Serialization finds by argument-dependent
 * lookup. One overload serves both writing and reading, taking the components in declaration
 * order.
 */
#pragma once

// Small fixed-size vectors that travel as typed property values. Only their archived form
// matters here: the components in order, each at the width of T.

#include "values/class_version.h"

#include <boost/serialization/nvp.hpp>

namespace qv::math {

template <typename T>
struct vec2 {
    T x{};
    T y{};
    // Defaulted equality compares the members in order, so with a floating T a NaN component makes
    // a vector unequal even to itself.
    bool operator==(const vec2&) const = default;
};

template <typename T>
struct vec3 {
    T x{};
    T y{};
    T z{};
    bool operator==(const vec3&) const = default;
};

template <typename T>
struct vec4 {
    T x{};
    T y{};
    T z{};
    T w{};
    bool operator==(const vec4&) const = default;
};

template <class Archive, typename T>
void serialize(Archive& ar, vec2<T>& v, const unsigned int version)
{
    check_class_version(version, 0);
    ar& boost::serialization::make_nvp("x", v.x);
    ar& boost::serialization::make_nvp("y", v.y);
}

template <class Archive, typename T>
void serialize(Archive& ar, vec3<T>& v, const unsigned int version)
{
    check_class_version(version, 0);
    ar& boost::serialization::make_nvp("x", v.x);
    ar& boost::serialization::make_nvp("y", v.y);
    ar& boost::serialization::make_nvp("z", v.z);
}

template <class Archive, typename T>
void serialize(Archive& ar, vec4<T>& v, const unsigned int version)
{
    check_class_version(version, 0);
    // The order of these lines is the stored layout: swapping two would swap those components of
    // every archived value on reading.
    ar& boost::serialization::make_nvp("x", v.x);
    ar& boost::serialization::make_nvp("y", v.y);
    ar& boost::serialization::make_nvp("z", v.z);
    ar& boost::serialization::make_nvp("w", v.w);
}

} // namespace qv::math
