#pragma once

// Smooth refraction about the shading normal by Snell's law, weighted by 1 − F. η is the
// index on wo's side over the index beyond. Radiance transport scales the transmitted
// light by η²; importance transport carries the ratio of the two cosines instead.

#include "bsdf/bsdf_math.h"
#include "bsdf/lobe_candidate.h"

#include <cmath>

namespace VORTA_NS {

template <class S, class Fresnel>
struct specular_transmission {
    static constexpr int flags = lobe::specular | lobe::transmission;

    S tint{1.0f};
    Fresnel fresnel;

    struct refracted_t {
        float4 wi;
        S transmitted; // (1 − F)·tint
        float cos_o;   // |wo.z|
        float cos_i;   // |wi.z|
        bool valid;    // false under total internal reflection
    };

    refracted_t refract(const float4& wo) const noexcept
    {
        const float eta = fresnel.eta;
        const float c = std::abs(wo.z());
        const float c2 = 1.0f - (1.0f - wo.z() * wo.z()) * eta * eta;
        const float c_t = std::sqrt(std::max(c2, 0.0f));
        const float4 wi = local_dir(-eta * wo.x(), -eta * wo.y(), wo.z() > 0.0f ? -c_t : c_t);
        return {wi, (S(1.0f) - fresnel.eval_refraction(c, c_t)) * tint, c, c_t, c2 >= 0.0f};
    }

    template <class Draw>
    float selection_weight(const float4& wo, Draw&) const noexcept
    {
        const refracted_t r = refract(wo);
        return r.valid ? channel_sum(r.transmitted) * (fresnel.eta * fresnel.eta) : 0.0f;
    }

    bool eval(const float4&, const float4&, S&, float&) const noexcept { return false; }
    bool eval_adjoint(const float4&, const float4&, S&, float&) const noexcept { return false; }

    void sample(sample_variant variant, const float4& wo, float, float, lobe_candidate& c) const noexcept
    {
        const refracted_t r = refract(wo);
        const float eta2 = fresnel.eta * fresnel.eta;
        c.flags = flags;
        c.valid = r.valid;
        c.wi = r.wi;
        c.pdf = 1.0f;
        c.roughness = 0.0f;
        c.weight = is_adjoint(variant) ? r.transmitted * (r.cos_o / r.cos_i) : r.transmitted * eta2;
        if (has_reverse(variant)) {
            c.reverse_weight = is_adjoint(variant) ? r.transmitted * eta2 : r.transmitted * (r.cos_i / r.cos_o);
            c.reverse_pdf = 1.0f;
        }
    }

    template <class Draw>
    bool albedo(const float4&, Draw&, S&) const noexcept
    {
        return false;
    }

    // Counted as rough by the mean-roughness query, unlike the other delta lobes.
    float roughness_answer() const noexcept { return 1.0f; }
};

} // namespace VORTA_NS
