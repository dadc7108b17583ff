#pragma once

// The vector value types that parameter maps and node arrays hold. They cross library
// boundaries inside boost::any, so every library uses these very types.
// Three- and four-component float vectors share one aligned four-lane layout (the
// fourth lane of a three-component vector has no meaning), so arrays of them can be
// handed to Embree with a 16-byte stride.

#include <compare>
#include <cstddef>

namespace scenix::math {

template <class T, int N>
struct vec {
    static constexpr int size = N;
    static constexpr int lanes = (N == 3 && sizeof(T) == 4) ? 4 : N;
    static constexpr std::size_t alignment = lanes * sizeof(T) == 16 ? 16 : alignof(T);

    alignas(alignment) T v[lanes]{};

    constexpr vec() = default;
    template <class... A>
        requires(sizeof...(A) == N && N > 1)
    constexpr vec(A... a) : v{T(a)...}
    {
    }
    constexpr explicit vec(T s)
    {
        for (int i = 0; i < N; ++i)
            v[i] = s;
    }

    constexpr T& operator[](int i) { return v[i]; }
    constexpr const T& operator[](int i) const { return v[i]; }
    constexpr T x() const { return v[0]; }
    constexpr T y() const { return v[1]; }
    constexpr T z() const requires(N >= 3) { return v[2]; }
    constexpr T w() const requires(N >= 4) { return v[3]; }

    // Equality and order look at the N meaningful components only.
    friend constexpr bool operator==(const vec& a, const vec& b)
    {
        for (int i = 0; i < N; ++i)
            if (!(a.v[i] == b.v[i]))
                return false;
        return true;
    }
    friend constexpr bool operator<(const vec& a, const vec& b)
    {
        for (int i = 0; i < N; ++i) {
            if (a.v[i] < b.v[i])
                return true;
            if (b.v[i] < a.v[i])
                return false;
        }
        return false;
    }
};

using vec2i = vec<int, 2>;
using vec2f = vec<float, 2>;
using vec3f = vec<float, 3>;
using vec3fa = vec<float, 3>; // the aligned form: the same four-lane layout
using vec4f = vec<float, 4>;
using vec2d = vec<double, 2>;
using vec3d = vec<double, 3>;
using vec4d = vec<double, 4>;

static_assert(sizeof(vec3f) == 16 && alignof(vec3f) == 16);
static_assert(sizeof(vec4f) == 16 && alignof(vec4f) == 16);
static_assert(sizeof(vec2f) == 8);

template <class T, int N>
constexpr vec<T, N> operator+(vec<T, N> a, const vec<T, N>& b)
{
    for (int i = 0; i < N; ++i)
        a[i] += b[i];
    return a;
}
template <class T, int N>
constexpr vec<T, N> operator-(vec<T, N> a, const vec<T, N>& b)
{
    for (int i = 0; i < N; ++i)
        a[i] -= b[i];
    return a;
}
template <class T, int N>
constexpr vec<T, N> operator*(vec<T, N> a, T s)
{
    for (int i = 0; i < N; ++i)
        a[i] *= s;
    return a;
}
template <class T, int N>
constexpr vec<T, N> operator*(T s, const vec<T, N>& a)
{
    return a * s;
}
template <class T, int N>
constexpr T dot(const vec<T, N>& a, const vec<T, N>& b)
{
    T r{};
    for (int i = 0; i < N; ++i)
        r += a[i] * b[i];
    return r;
}
template <class T>
constexpr vec<T, 3> cross(const vec<T, 3>& a, const vec<T, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

} // namespace scenix::math
