/*
 * Defines 2-, 3- and 4-component value templates and their free operators. Each compound
 * assignment is written per size, and a macro builds the binary and scalar operators on top of
 * them by copying the left operand and applying the compound form. Dot, cross, length and
 * component-wise helpers follow, then luminance and the PrintTo overloads.
 */
#pragma once

// Small fixed-size vectors for the render core: the value types that every part of the
// core passes around (points, directions, colours, texture coordinates).

#include "vorta_ns.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>

namespace VORTA_NS::math {

// A plain aggregate-like value: copying is member-wise and there is no alignment or padding beyond
// that of T.
template <class T>
struct vec2 {
    // Brace-initialised members make a default-constructed vector all zeros for arithmetic T.
    T x{}, y{};
    constexpr vec2() = default;
    constexpr vec2(T x_, T y_) : x(x_), y(y_) {}
    // Explicit, so a scalar never converts to a vector implicitly; the scalar operators below call
    // it to broadcast s to every component.
    constexpr explicit vec2(T s) : x(s), y(s) {}
    // Any index other than 0 selects y, with no range check, so index 5 yields y.
    constexpr T& operator[](std::size_t i) { return i == 0 ? x : y; }
    constexpr T operator[](std::size_t i) const { return i == 0 ? x : y; }
};

template <class T>
struct vec3 {
    T x{}, y{}, z{};
    constexpr vec3() = default;
    constexpr vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit vec3(T s) : x(s), y(s), z(s) {}
    // Indices 2 and above all select z.
    constexpr T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr T operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

template <class T>
struct vec4 {
    T x{}, y{}, z{}, w{};
    constexpr vec4() = default;
    constexpr vec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Appends a fourth component to a vec3: vec4(v, 1.0f) gives (v.x, v.y, v.z, 1).
    constexpr vec4(const vec3<T>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr explicit vec4(T s) : x(s), y(s), z(s), w(s) {}
    // Drops w, undoing the vec3-plus-w constructor.
    constexpr vec3<T> xyz() const { return {x, y, z}; }
    constexpr T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr T operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
};

using vec2f = vec2<float>;
using vec2d = vec2<double>;
using vec2i = vec2<int>;
using vec3f = vec3<float>;
using vec3d = vec3<double>;
using vec4f = vec4<float>;
using vec4d = vec4<double>;

// Component-wise arithmetic for every size.
// clang-format off
#define VORTA_VEC_OPS(V)                                                                                     \
    template <class T> constexpr V<T> operator+(V<T> a, const V<T>& b) { return a += b; }                    \
    template <class T> constexpr V<T> operator-(V<T> a, const V<T>& b) { return a -= b; }                    \
    template <class T> constexpr V<T> operator*(V<T> a, const V<T>& b) { return a *= b; }                    \
    template <class T> constexpr V<T> operator/(V<T> a, const V<T>& b) { return a /= b; }                    \
    template <class T> constexpr V<T> operator*(V<T> a, T s) { return a *= V<T>(s); }                        \
    template <class T> constexpr V<T> operator*(T s, V<T> a) { return a *= V<T>(s); }                        \
    template <class T> constexpr V<T> operator/(V<T> a, T s) { return a /= V<T>(s); }

// The binary operators from the macro take the left operand by value and return it after applying
// these, so each binary operation costs one copy and chains such as (a += b) *= c work.
template <class T> constexpr vec2<T>& operator+=(vec2<T>& a, const vec2<T>& b) { a.x += b.x; a.y += b.y; return a; }
template <class T> constexpr vec2<T>& operator-=(vec2<T>& a, const vec2<T>& b) { a.x -= b.x; a.y -= b.y; return a; }
template <class T> constexpr vec2<T>& operator*=(vec2<T>& a, const vec2<T>& b) { a.x *= b.x; a.y *= b.y; return a; }
template <class T> constexpr vec2<T>& operator/=(vec2<T>& a, const vec2<T>& b) { a.x /= b.x; a.y /= b.y; return a; }
template <class T> constexpr vec2<T> operator-(const vec2<T>& a) { return {-a.x, -a.y}; }
// Exact component comparison: a NaN component makes two vectors unequal, and -0 equals +0.
template <class T> constexpr bool operator==(const vec2<T>& a, const vec2<T>& b) { return a.x == b.x && a.y == b.y; }

template <class T> constexpr vec3<T>& operator+=(vec3<T>& a, const vec3<T>& b) { a.x += b.x; a.y += b.y; a.z += b.z; return a; }
template <class T> constexpr vec3<T>& operator-=(vec3<T>& a, const vec3<T>& b) { a.x -= b.x; a.y -= b.y; a.z -= b.z; return a; }
template <class T> constexpr vec3<T>& operator*=(vec3<T>& a, const vec3<T>& b) { a.x *= b.x; a.y *= b.y; a.z *= b.z; return a; }
template <class T> constexpr vec3<T>& operator/=(vec3<T>& a, const vec3<T>& b) { a.x /= b.x; a.y /= b.y; a.z /= b.z; return a; }
template <class T> constexpr vec3<T> operator-(const vec3<T>& a) { return {-a.x, -a.y, -a.z}; }
template <class T> constexpr bool operator==(const vec3<T>& a, const vec3<T>& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

template <class T> constexpr vec4<T>& operator+=(vec4<T>& a, const vec4<T>& b) { a.x += b.x; a.y += b.y; a.z += b.z; a.w += b.w; return a; }
template <class T> constexpr vec4<T>& operator-=(vec4<T>& a, const vec4<T>& b) { a.x -= b.x; a.y -= b.y; a.z -= b.z; a.w -= b.w; return a; }
template <class T> constexpr vec4<T>& operator*=(vec4<T>& a, const vec4<T>& b) { a.x *= b.x; a.y *= b.y; a.z *= b.z; a.w *= b.w; return a; }
template <class T> constexpr vec4<T>& operator/=(vec4<T>& a, const vec4<T>& b) { a.x /= b.x; a.y /= b.y; a.z /= b.z; a.w /= b.w; return a; }
template <class T> constexpr vec4<T> operator-(const vec4<T>& a) { return {-a.x, -a.y, -a.z, -a.w}; }
template <class T> constexpr bool operator==(const vec4<T>& a, const vec4<T>& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// T must deduce identically from both operands, so 2 * v for a vec3f fails to compile because 2 is
// int; write 2.0f. Division by a scalar divides each component and never multiplies by a
// reciprocal.
VORTA_VEC_OPS(vec2)
VORTA_VEC_OPS(vec3)
VORTA_VEC_OPS(vec4)
#undef VORTA_VEC_OPS

template <class T> constexpr T dot(const vec2<T>& a, const vec2<T>& b) { return a.x * b.x + a.y * b.y; }
// Plain sum of products in component order, with no fused multiply-add requested.
template <class T> constexpr T dot(const vec3<T>& a, const vec3<T>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <class T> constexpr T dot(const vec4<T>& a, const vec4<T>& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

template <class T>
constexpr vec3<T> cross(const vec3<T>& a, const vec3<T>& b)
{
    // Right-handed: cross((1, 0, 0), (0, 1, 0)) = (0, 0, 1), and swapping the arguments negates
    // the result.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Works for any size through the matching dot overload and avoids the square root, which suits
// comparisons of distances.
template <class V> inline auto length_sqr(const V& v) { return dot(v, v); }
// For vec2i the dot is an int, so std::sqrt returns a double here.
template <class V> inline auto length(const V& v) { return std::sqrt(dot(v, v)); }
// Exact normalisation; hot geometry code uses the refined estimates of the core instead.
template <class V> inline V normalize(const V& v) { return v / length(v); }

// std::min and std::max return their first argument when the comparison fails, so a NaN in a is
// kept and a NaN in b is dropped.
template <class T> constexpr vec3<T> min(const vec3<T>& a, const vec3<T>& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
template <class T> constexpr vec3<T> max(const vec3<T>& a, const vec3<T>& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
// Each component through std::abs; -0 becomes +0.
template <class T> constexpr vec3<T> abs(const vec3<T>& a) { return {std::abs(a.x), std::abs(a.y), std::abs(a.z)}; }
// Nested std::max, so the same NaN rule holds: a NaN in x is returned, one in y or z can be passed
// over.
template <class T> constexpr T max_component(const vec3<T>& a) { return std::max(a.x, std::max(a.y, a.z)); }
template <class T> constexpr T min_component(const vec3<T>& a) { return std::min(a.x, std::min(a.y, a.z)); }
// False if any component is infinite or NaN.
template <class T> inline bool is_finite(const vec3<T>& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Each component converts with a functional cast, so float to int truncates toward zero: (1.7,
// -1.7, 0) becomes (1, -1, 0).
template <class T, class U> constexpr vec3<T> vec_cast(const vec3<U>& a) { return {T(a.x), T(a.y), T(a.z)}; }
// clang-format on

// Luminance of linear RGB with the weights the films, path guiding and textures use.
constexpr float luminance(const vec3f& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// "(x, y, ...)", so that test failures show the components.
// clang-format off
template <class T> void PrintTo(const vec2<T>& v, std::ostream* os) { *os << '(' << v.x << ", " << v.y << ')'; }
// Being in the vectors' own namespace, these are found by argument-dependent lookup when
// googletest prints a value.
template <class T> void PrintTo(const vec3<T>& v, std::ostream* os) { *os << '(' << v.x << ", " << v.y << ", " << v.z << ')'; }
// clang-format on
template <class T>
void PrintTo(const vec4<T>& v, std::ostream* os)
{
    *os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

} // namespace VORTA_NS::math
