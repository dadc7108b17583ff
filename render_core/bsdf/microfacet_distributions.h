#pragma once

// Microfacet normal distributions of the glossy lobes. Each offers D(h) for a unit half
// vector with h.z >= 0, the Smith masking G1(v) of one direction, the half vector drawn
// from a point of the unit square (with density D(h)·h.z) and its scalar roughness.
//   gtr2_aniso_distribution: anisotropic GGX, the base lobe;
//   gtr2_distribution:       isotropic GGX, the rough transmission lobe;
//   gtr1_distribution:       GTR with exponent 1 and GGX masking, the clear coat.

#include "bsdf/bsdf_math.h"

#include <cmath>

namespace VORTA_NS {

template <class S>
struct gtr2_aniso_distribution {
    float alpha_x = 1.0f; // along s
    float alpha_y = 1.0f; // along t

    float D(const float4& h) const noexcept
    {
        const float x = h.x() / alpha_x, y = h.y() / alpha_y, z = h.z();
        const float q = x * x + y * y + z * z;
        return 1.0f / (math::pi * alpha_x * alpha_y * q * q);
    }

    float G1(const float4& v) const noexcept
    {
        const float ax = alpha_x * v.x(), ay = alpha_y * v.y(), z = std::abs(v.z());
        return 2.0f * z / (z + std::sqrt(ax * ax + ay * ay + z * z));
    }

    float4 sample_half_vector(float u0, float u1) const noexcept
    {
        const float phi = math::two_pi * u0;
        const float r = std::sqrt(u1 / (1.0f - u1));
        return simd::normalize3(local_dir(alpha_x * r * std::cos(phi), alpha_y * r * std::sin(phi), 1.0f));
    }

    float roughness() const noexcept { return std::pow(alpha_y * alpha_x, 0.25f); }
};

template <class S>
struct gtr2_distribution {
    float alpha = 1.0f;

    float D(const float4& h) const noexcept
    {
        const float a2 = alpha * alpha;
        const float d = h.z() * h.z() * (a2 - 1.0f) + 1.0f;
        return a2 / (math::pi * d * d);
    }

    float G1(const float4& v) const noexcept
    {
        const float a2 = alpha * alpha, z = std::abs(v.z());
        return 2.0f * z / (z + std::sqrt(z * z + a2 - z * z * a2));
    }

    float4 sample_half_vector(float u0, float u1) const noexcept
    {
        const float a2 = alpha * alpha;
        const float phi = math::two_pi * u0;
        const float cos2 = (1.0f - u1) / ((a2 - 1.0f) * u1 + 1.0f);
        const float cos_t = std::sqrt(cos2), sin_t = std::sqrt(std::max(1.0f - cos2, 0.0f));
        return local_dir(std::cos(phi) * sin_t, std::sin(phi) * sin_t, cos_t);
    }

    float roughness() const noexcept { return std::sqrt(alpha); }
};

template <class S>
struct gtr1_distribution {
    float alpha = 1.0f;

    // At alpha >= 1 the distribution is the uniform-in-cos²θ one, D = 1/π, in D and in
    // sampling alike.
    float D(const float4& h) const noexcept
    {
        if (alpha >= 1.0f)
            return math::inv_pi;
        const float a2 = alpha * alpha;
        return (a2 - 1.0f) / (math::pi * std::log(a2) * (1.0f + (a2 - 1.0f) * h.z() * h.z()));
    }

    float G1(const float4& v) const noexcept
    {
        const float a2 = alpha * alpha, z = std::abs(v.z());
        return 2.0f * z / (z + std::sqrt(z * z + a2 - z * z * a2));
    }

    float4 sample_half_vector(float u0, float u1) const noexcept
    {
        const float a2 = alpha * alpha;
        const float phi = math::two_pi * u0;
        const float cos2 = alpha >= 1.0f ? 1.0f - u1 : (1.0f - std::pow(a2, 1.0f - u1)) / (1.0f - a2);
        const float cos_t = std::sqrt(cos2), sin_t = std::sqrt(std::max(1.0f - cos2, 0.0f));
        return local_dir(std::cos(phi) * sin_t, std::sin(phi) * sin_t, cos_t);
    }

    float roughness() const noexcept { return std::sqrt(alpha); }
};

} // namespace VORTA_NS
