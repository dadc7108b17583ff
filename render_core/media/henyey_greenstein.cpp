#include "media/henyey_greenstein.h"

#include "math/constants.h"

#include <cmath>

namespace VORTA_NS {

namespace {

constexpr float inv_4pi = 0.07957747f;

// A unit vector perpendicular to e: the longer of x × e and y × e, normalised (a tie takes
// y × e).
float4 perpendicular(const float4& e) noexcept
{
    const float4 c1(0.0f, -e.z(), e.y(), 0.0f);
    const float4 c2(e.z(), 0.0f, -e.x(), 0.0f);
    const float l1 = simd::dot3(c1, c1), l2 = simd::dot3(c2, c2);
    return l1 > l2 ? c1 * simd::rsqrt(float4(l1)).x() : c2 * simd::rsqrt(float4(l2)).x();
}

float4 normalized(const float4& v) noexcept { return v * simd::rsqrt(float4(simd::dot3(v, v))).x(); }

} // namespace

float henyey_greenstein::density(float c) const noexcept
{
    const float d = 1.0f + g * g + 2.0f * g * c;
    return (1.0f - g * g) * inv_4pi / (d * std::sqrt(d));
}

rgb_spec& henyey_greenstein::eval(rgb_spec& out, const float4& wo, const float4& wi, float* pdf,
                                  const path_context_t&) const
{
    const float p = density(simd::dot3(wo, wi));
    *pdf = p;
    out = rgb_spec(p);
    return out;
}

// cos θ is measured from wo; the inversion of the distribution puts the peak at −wo for g > 0.
rgb_spec& henyey_greenstein::sample(rgb_spec& weight, const float4& wo, const float u[2], bsdf_sample_t& out,
                                    int* flags_out, const path_context_t&) const
{
    float cos_theta;
    if (std::abs(g) < 0.001f) {
        cos_theta = 1.0f - 2.0f * u[0];
    } else {
        const float q = (1.0f - g * g) / (1.0f + g - 2.0f * g * u[0]);
        cos_theta = (1.0f + g * g - q * q) * (-1.0f / (2.0f * g));
    }
    const float sin_theta = std::sqrt(std::max(0.0f, 1.0f - cos_theta * cos_theta));
    const float4 v = perpendicular(wo);
    const float4 b = normalized(simd::cross3(wo, v));
    const float phi = math::two_pi * u[1];
    out.wi = b * (sin_theta * std::sin(phi)) + v * (sin_theta * std::cos(phi)) + wo * cos_theta;
    out.pdf = density(cos_theta);
    *flags_out = flags;
    weight = rgb_spec(1.0f);
    return weight;
}

} // namespace VORTA_NS
