#pragma once

// The principled material's diffuse lobe: Lambertian reflectance shaped by a
// retro-reflection factor that grows with roughness at grazing angles,
//   f = (reflectance/π)·R(wi)·R(wo),  R(x) = 1 + k·clamp(1 − |x.z|, 0, 1)^5,
//   k = FD90 − 1 = 2·cos_d²·roughness − 0.5,
// with cos_d the cosine between the half vector and either direction. f is symmetric.
// Directions are local to the shading frame.

#include "bsdf/bsdf_math.h"
#include "bsdf/cosine_sampling.h"
#include "bsdf/lobe_candidate.h"

#include <cmath>

namespace VORTA_NS {

template <class S>
struct disney_diffuse {
    static constexpr int flags = lobe::diffuse | lobe::reflection;

    S reflectance{0.0f};
    float roughness = 0.0f;

    // R(wi)·R(wo). cos_d² = (1 + wo·wi)/2 for unit directions, which stays defined for
    // wi = −wo, where the half vector does not exist.
    float retro_reflection(const float4& wo, const float4& wi) const noexcept
    {
        const float cos_d2 = 0.5f * (1.0f + simd::dot3(wo, wi));
        const float k = 2.0f * cos_d2 * roughness + 0.5f - 1.0f;
        return schlick_factor(k, wo) * schlick_factor(k, wi);
    }

    template <class Draw>
    float selection_weight(const float4&, Draw&) const noexcept
    {
        return channel_sum(reflectance);
    }

    // The lobe reflects only: a pair on opposite sides of the shading plane adds nothing.
    bool eval(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        if (!(wo.z() * wi.z() > 0.0f))
            return false;
        const float cos_i = std::abs(wi.z());
        value = reflectance * (math::inv_pi * retro_reflection(wo, wi) * cos_i);
        pdf = cos_i * math::inv_pi;
        return true;
    }

    bool eval_adjoint(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        if (!(wo.z() * wi.z() > 0.0f))
            return false;
        value = reflectance * (math::inv_pi * retro_reflection(wo, wi) * std::abs(wo.z()));
        pdf = std::abs(wi.z()) * math::inv_pi;
        return true;
    }

    // The forms with a reverse direction weigh the lobe as plain Lambertian.
    void sample(sample_variant variant, const float4& wo, float u0, float u1, lobe_candidate& c) const noexcept
    {
        const cosine_sample_t d = sample_cosine_hemisphere(wo, u0, u1);
        c.flags = flags;
        c.valid = true;
        c.wi = d.wi;
        c.pdf = d.pdf;
        c.roughness = 1.0f;
        const float wo_z = wo.z(), wi_z = d.wi.z();
        switch (variant) {
        case sample_variant::with_reverse:
            c.weight = reflectance;
            c.reverse_weight = reflectance * (wi_z / wo_z);
            c.reverse_pdf = std::abs(wo_z) * math::inv_pi;
            break;
        case sample_variant::radiance:
            c.weight = reflectance * retro_reflection(wo, d.wi);
            break;
        case sample_variant::adjoint_with_reverse:
            c.weight = reflectance * (wo_z / wi_z);
            c.reverse_weight = reflectance;
            c.reverse_pdf = std::abs(wo_z) * math::inv_pi;
            break;
        case sample_variant::adjoint:
            c.weight = reflectance * (retro_reflection(wo, d.wi) * std::abs(wo_z) / std::abs(wi_z));
            break;
        }
    }

    template <class Draw>
    bool albedo(const float4&, Draw&, S& out) const noexcept
    {
        out = reflectance;
        return true;
    }

    float roughness_answer() const noexcept { return 1.0f; }

private:
    static float schlick_factor(float k, const float4& x) noexcept
    {
        const float m = std::clamp(1.0f - std::abs(x.z()), 0.0f, 1.0f);
        const float m2 = m * m;
        return 1.0f + k * (m2 * m2 * m);
    }
};

} // namespace VORTA_NS
