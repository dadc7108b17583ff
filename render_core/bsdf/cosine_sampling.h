#pragma once

// Cosine-weighted directions on the side of wo, shared by the diffuse lobes.

#include "bsdf/bsdf_math.h"

#include <cmath>

namespace VORTA_NS {

struct cosine_sample_t {
    float4 wi; // local; wi.z has the sign of wo.z (wo.z = 0 counts as the upper side)
    float pdf; // |wi.z|/π
};

inline cosine_sample_t sample_cosine_hemisphere(const float4& wo, float u0, float u1) noexcept
{
    const float phi = math::two_pi * u0;
    const float cos_t = std::sqrt(u1), sin_t = std::sqrt(1.0f - u1);
    const float z = wo.z() >= 0.0f ? cos_t : -cos_t;
    return {local_dir(std::cos(phi) * sin_t, std::sin(phi) * sin_t, z), cos_t * math::inv_pi};
}

} // namespace VORTA_NS
