#pragma once

// Glossy reflection off a rough dielectric interface (Torrance-Sparrow with separable
// Smith masking):
//   f = F(|wo·h|)·tint·D(h)·G1(wo)·G1(wi) / (4·|wo.z|·|wi.z|).
// Half vectors are drawn with density D(h)·h.z, so the density of the mirrored direction
// is p(wi) = D(h)·h.z / (4·|wo·h|); evaluation reports the same density and the sample
// weights are value over that pdf. Directions are local to the shading frame.

#include "bsdf/bsdf_math.h"
#include "bsdf/lobe_candidate.h"

#include <cmath>

namespace VORTA_NS {

template <class S, class Fresnel, class Distribution>
struct microfacet_reflection {
    static constexpr int flags = lobe::glossy | lobe::reflection;

    S tint{1.0f};
    Fresnel fresnel;
    Distribution distribution;

    // Radiance weight of the direction mirrored about a drawn half vector; false when it
    // leaves on the other side of the shading plane.
    struct mirrored_t {
        float4 h;
        float4 wi;
        float cos_h; // |wo·h|
        bool valid;
    };

    mirrored_t mirror(const float4& wo, float u0, float u1) const noexcept
    {
        float4 h = distribution.sample_half_vector(u0, u1);
        if (h.z() < 0.0f)
            h = -h;
        const float c = simd::dot3(wo, h);
        const float4 wi = h * (2.0f * c) - wo;
        return {h, wi, std::abs(c), wo.z() * wi.z() > 0.0f && h.z() > 0.0f};
    }

    // Four-draw estimate of the directional albedo at wo.
    template <class Draw>
    S estimate_albedo(const float4& wo, Draw& draw) const noexcept
    {
        S acc(0.0f);
        for (int k = 0; k < 4; ++k) {
            const math::vec2f u = draw();
            const mirrored_t m = mirror(wo, u.x, u.y);
            if (m.valid)
                acc += radiance_weight(wo, m);
        }
        return acc * 0.25f;
    }

    template <class Draw>
    float selection_weight(const float4& wo, Draw& draw) const noexcept
    {
        return channel_sum(estimate_albedo(wo, draw));
    }

    template <class Draw>
    bool albedo(const float4& wo, Draw& draw, S& out) const noexcept
    {
        out = estimate_albedo(wo, draw);
        return true;
    }

    bool eval(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        float4 h;
        if (!half_vector(wo, wi, h))
            return false;
        const float c = std::abs(simd::dot3(h, wo));
        const float d = distribution.D(h);
        pdf = d * h.z() / (4.0f * c);
        value = fresnel.eval(c) * tint * (distribution.G1(wi) * distribution.G1(wo) * d / (4.0f * std::abs(wo.z())));
        return true;
    }

    bool eval_adjoint(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        float4 h;
        if (!half_vector(wo, wi, h))
            return false;
        const float c = std::abs(simd::dot3(h, wi));
        const float d = distribution.D(h);
        pdf = d * h.z() / (4.0f * c);
        value = fresnel.eval(c) * tint * (distribution.G1(wo) * distribution.G1(wi) * d / (4.0f * std::abs(wi.z())));
        return true;
    }

    void sample(sample_variant variant, const float4& wo, float u0, float u1, lobe_candidate& c) const noexcept
    {
        const mirrored_t m = mirror(wo, u0, u1);
        c.flags = flags;
        c.valid = m.valid;
        c.wi = m.wi;
        c.pdf = distribution.D(m.h) * m.h.z() / (4.0f * m.cos_h);
        c.weight = is_adjoint(variant) ? importance_weight(wo, m) : radiance_weight(wo, m);
        c.roughness = distribution.roughness();
        if (has_reverse(variant)) {
            c.reverse_weight = c.weight;
            c.reverse_pdf = c.pdf;
        }
    }

    float roughness_answer() const noexcept { return distribution.roughness(); }

private:
    // h = normalize(wo + wi) turned to the upper side; false for a pair on opposite sides
    // of the shading plane or one whose directions almost cancel.
    static bool half_vector(const float4& wo, const float4& wi, float4& h) noexcept
    {
        const float4 m = wo + wi;
        const float len = std::sqrt(simd::dot3(m, m));
        if (!(wo.z() * wi.z() > 0.0f) || !(len >= bsdf_constants::shading_epsilon))
            return false;
        h = m * (1.0f / len);
        if (h.z() < 0.0f)
            h = -h;
        return true;
    }

    // F·tint·G1(wo)·G1(wi)·|wo·h| / (cos·h.z), cos the cosine the transport carries.
    S weight(const float4& wo, const mirrored_t& m, float cos) const noexcept
    {
        const float g = distribution.G1(wo) * distribution.G1(m.wi);
        return fresnel.eval(m.cos_h) * tint * (g * m.cos_h / (cos * m.h.z()));
    }
    S radiance_weight(const float4& wo, const mirrored_t& m) const noexcept { return weight(wo, m, std::abs(wo.z())); }
    S importance_weight(const float4& wo, const mirrored_t& m) const noexcept
    {
        return weight(wo, m, std::abs(m.wi.z()));
    }
};

} // namespace VORTA_NS
