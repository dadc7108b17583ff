#pragma once

// Mirror reflection about the shading normal weighted by the dielectric Fresnel term.
// A delta lobe: it samples its one direction with pdf 1 and adds nothing when another
// direction is evaluated.

#include "bsdf/bsdf_math.h"
#include "bsdf/lobe_candidate.h"

#include <cmath>

namespace VORTA_NS {

template <class S, class Fresnel>
struct specular_reflection {
    static constexpr int flags = lobe::specular | lobe::reflection;

    S tint{1.0f};
    Fresnel fresnel;

    S reflectance(const float4& wo) const noexcept { return fresnel.eval(std::abs(wo.z())) * tint; }

    template <class Draw>
    float selection_weight(const float4& wo, Draw&) const noexcept
    {
        return channel_sum(reflectance(wo));
    }

    bool eval(const float4&, const float4&, S&, float&) const noexcept { return false; }
    bool eval_adjoint(const float4&, const float4&, S&, float&) const noexcept { return false; }

    void sample(sample_variant variant, const float4& wo, float, float, lobe_candidate& c) const noexcept
    {
        c.flags = flags;
        c.valid = true;
        c.wi = local_dir(-wo.x(), -wo.y(), wo.z());
        c.pdf = 1.0f;
        c.weight = reflectance(wo);
        c.roughness = 0.0f;
        if (has_reverse(variant)) {
            c.reverse_weight = c.weight;
            c.reverse_pdf = 1.0f;
        }
    }

    template <class Draw>
    bool albedo(const float4&, Draw&, S&) const noexcept
    {
        return false;
    }

    float roughness_answer() const noexcept { return 0.0f; }
};

} // namespace VORTA_NS
