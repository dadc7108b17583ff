#pragma once

// The spectrum BSDFs compute with: three colour channels (r, g, b) in a four-lane float
// vector. Arithmetic runs lane by lane over all four lanes; only the first three carry
// colour. White is (1, 1, 1, 1).

#include "simd/float4.h"
#include "vorta_ns.h"

#include <cmath>

namespace VORTA_NS {

template <class T>
struct rgb_spectrum_spec {
    using value_type = T;
    static constexpr int channels = 3;
};

template <class Spec>
struct spec {
    simd::float4 v;

    spec() noexcept = default;
    spec(const simd::float4& x) noexcept : v(x) {}
    explicit spec(float s) noexcept : v(s) {}
    spec(float r, float g, float b, float a = 0.0f) noexcept : v(r, g, b, a) {}

    float r() const noexcept { return v.x(); }
    float g() const noexcept { return v.y(); }
    float b() const noexcept { return v.z(); }

    // clang-format off
    spec& operator+=(const spec& o) noexcept { v += o.v; return *this; }
    spec& operator-=(const spec& o) noexcept { v -= o.v; return *this; }
    spec& operator*=(const spec& o) noexcept { v *= o.v; return *this; }
    spec& operator*=(float s) noexcept { v *= simd::float4(s); return *this; }
    // clang-format on

    friend spec operator+(const spec& a, const spec& b) noexcept { return a.v + b.v; }
    friend spec operator-(const spec& a, const spec& b) noexcept { return a.v - b.v; }
    friend spec operator*(const spec& a, const spec& b) noexcept { return a.v * b.v; }
    friend spec operator/(const spec& a, const spec& b) noexcept { return a.v / b.v; }
    friend spec operator*(const spec& a, float s) noexcept { return a.v * s; }
    friend spec operator*(float s, const spec& a) noexcept { return a.v * s; }
    friend spec operator+(const spec& a, float s) noexcept { return a.v + s; }
    friend spec operator-(const spec& a, float s) noexcept { return a.v - s; }
};

using rgb_spec = spec<rgb_spectrum_spec<float>>;

// r + g + b, the measure by which lobes are weighed against each other.
template <class S>
inline float channel_sum(const spec<S>& c) noexcept
{
    return c.v.x() + c.v.y() + c.v.z();
}

template <class S>
inline bool is_finite(const spec<S>& c) noexcept
{
    return std::isfinite(c.v.x()) && std::isfinite(c.v.y()) && std::isfinite(c.v.z());
}

} // namespace VORTA_NS
