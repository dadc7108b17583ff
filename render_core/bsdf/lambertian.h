#pragma once

// Plain Lambertian reflection, f = reflectance/π. It occurs only as the one lobe of a
// single-lobe BSDF; the principled material makes it black to stop shadow rays.

#include "bsdf/bsdf_math.h"
#include "bsdf/cosine_sampling.h"
#include "bsdf/lobe_candidate.h"

#include <cmath>

namespace VORTA_NS {

template <class S>
struct lambertian {
    static constexpr int flags = lobe::diffuse | lobe::reflection;

    S reflectance{0.0f};

    template <class Draw>
    float selection_weight(const float4&, Draw&) const noexcept
    {
        return channel_sum(reflectance);
    }

    // Reflection only: a pair on opposite sides of the shading plane adds nothing.
    bool eval(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        if (!(wo.z() * wi.z() > 0.0f))
            return false;
        pdf = std::abs(wi.z()) * math::inv_pi;
        value = reflectance * pdf;
        return true;
    }

    bool eval_adjoint(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        if (!(wo.z() * wi.z() > 0.0f))
            return false;
        pdf = std::abs(wi.z()) * math::inv_pi;
        value = reflectance * (std::abs(wo.z()) * math::inv_pi);
        return true;
    }

    void sample(sample_variant variant, const float4& wo, float u0, float u1, lobe_candidate& c) const noexcept
    {
        const cosine_sample_t d = sample_cosine_hemisphere(wo, u0, u1);
        c.flags = flags;
        c.valid = true;
        c.wi = d.wi;
        c.pdf = d.pdf;
        c.roughness = 1.0f;
        const float wo_z = wo.z(), wi_z = d.wi.z();
        const bool adjoint = is_adjoint(variant);
        c.weight = adjoint ? reflectance * (wo_z / wi_z) : reflectance;
        if (has_reverse(variant)) {
            c.reverse_weight = adjoint ? reflectance : reflectance * (wi_z / wo_z);
            c.reverse_pdf = std::abs(wo_z) * math::inv_pi;
        }
    }

    template <class Draw>
    bool albedo(const float4&, Draw&, S& out) const noexcept
    {
        out = reflectance;
        return true;
    }

    float roughness_answer() const noexcept { return 1.0f; }
};

} // namespace VORTA_NS
