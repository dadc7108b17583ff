#pragma once

// Rough refraction through an isotropic GGX microsurface (Walter et al. 2007). With
// η = fresnel.eta the index on wo's side over the index beyond and the generalised half
// vector h ∝ η·wo + wi, the radiance BTDF is
//   f(wo, wi) = η²·(1 − F)·tint·G1(wo)·G1(wi)·D(h)·|wo·h|·|wi·h| / (|wo.z|·|wi.z|·|η·wo + wi|²),
// and importance transport uses the adjoint f*(wo, wi) = f(wi, wo), the same without η².
// A pair counts only when each direction sees the front of the microfacet from its own
// side of the surface (the χ+ conditions). Half vectors are drawn with density D(h)·h.z,
// so p(wi) = |wi·h|·D(h)·h.z / |η·wo + wi|², reported alike by sampling and evaluation.
//
// Between media of equal index (|η − 1| <= 0.001, a thin sheet) the refraction has no
// direction density of its own (every microfacet passes light straight on). There the
// lobe transmits the mirrored reflection through the sheet instead: wi is the direction
// reflected about h with its normal component reversed, which is the formulas above with
// wi replaced by that reflection wr and η = 1 (so |wo + wr| = 2·|wo·h|).

#include "bsdf/bsdf_math.h"
#include "bsdf/lobe_candidate.h"

#include <cmath>

namespace VORTA_NS {

template <class S, class Fresnel, class Distribution>
struct microfacet_transmission {
    static constexpr int flags = lobe::glossy | lobe::transmission;

    S tint{1.0f};
    Fresnel fresnel;
    Distribution distribution;

    struct refracted_t {
        float4 h;
        float4 wi;
        float cos_o; // |wo·h|
        float cos_i; // |wi·h|
        float a2;    // |η·wo + wi|²
        bool valid;
    };

    // Sheets between media of equal index.
    bool thin() const noexcept { return std::abs(fresnel.eta - 1.0f) <= 0.001f; }

    refracted_t refract(const float4& wo, float u0, float u1) const noexcept
    {
        const float eta = fresnel.eta;
        float4 h = distribution.sample_half_vector(u0, u1);
        if (h.z() < 0.0f)
            h = -h;
        const float t = simd::dot3(wo, h);
        if (thin()) {
            const float4 wr = h * (2.0f * t) - wo;
            const bool valid = wo.z() * wr.z() > 0.0f && h.z() > 0.0f && faces_microfacet(wo, t);
            return {h, flip_normal(wr), std::abs(t), std::abs(t), 4.0f * t * t, valid};
        }
        const float c2 = 1.0f - (1.0f - t * t) * eta * eta;
        float w = std::sqrt(std::max(c2, 0.0f));
        if (wo.z() > 0.0f)
            w = -w;
        const float a = eta * t + w;
        const float4 wi = h * a - wo * eta;
        const bool valid = c2 > 0.0f && h.z() > 0.0f && faces_microfacet(wo, t) && faces_microfacet(wi, w) && a != 0.0f;
        return {h, wi, std::abs(t), std::abs(w), a * a, valid};
    }

    template <class Draw>
    S estimate_albedo(const float4& wo, Draw& draw) const noexcept
    {
        S acc(0.0f);
        for (int k = 0; k < 4; ++k) {
            const math::vec2f u = draw();
            const refracted_t r = refract(wo, u.x, u.y);
            if (r.valid)
                acc += radiance_weight(wo, r);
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
        pair_t p;
        if (!pair(wo, wi, p))
            return false;
        pdf = p.pdf;
        value = p.symmetric * (fresnel.eta * fresnel.eta / std::abs(wo.z()));
        return true;
    }

    bool eval_adjoint(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        pair_t p;
        if (!pair(wo, wi, p))
            return false;
        pdf = p.pdf;
        value = p.symmetric * (1.0f / std::abs(wi.z()));
        return true;
    }

    void sample(sample_variant variant, const float4& wo, float u0, float u1, lobe_candidate& c) const noexcept
    {
        const refracted_t r = refract(wo, u0, u1);
        const float d = distribution.D(r.h);
        c.flags = flags;
        c.valid = r.valid;
        c.wi = r.wi;
        c.pdf = r.cos_i * d * r.h.z() / r.a2;
        c.weight = is_adjoint(variant) ? importance_weight(wo, r) : radiance_weight(wo, r);
        c.roughness = distribution.roughness();
        if (has_reverse(variant)) {
            // Drawing wo from wi: the index ratio seen from wi's side is 1/η.
            const float eta2 = fresnel.eta * fresnel.eta;
            c.reverse_pdf = r.cos_o * d * r.h.z() * eta2 / r.a2;
            const S t_g = transmitted(r) * (masking(wo, r) * r.cos_i / r.h.z());
            c.reverse_weight = is_adjoint(variant) ? t_g * (1.0f / (std::abs(r.wi.z()) * eta2))
                                                   : t_g * (1.0f / std::abs(wo.z()));
        }
    }

    float roughness_answer() const noexcept { return distribution.roughness(); }

private:
    struct pair_t {
        S symmetric; // (1 − F)·tint·G·D·|wo·h|·|wi·h| / |η·wo + wi|²
        float pdf;
    };

    // χ+: v must see the microfacet from v's own side of the surface.
    static bool faces_microfacet(const float4& v, float v_dot_h) noexcept { return v_dot_h * v.z() > 0.0f; }

    static float4 flip_normal(const float4& v) noexcept { return local_dir(v.x(), v.y(), -v.z()); }

    bool pair(const float4& wo, const float4& wi_in, pair_t& p) const noexcept
    {
        if (!(wo.z() * wi_in.z() < 0.0f))
            return false;
        const bool sheet = thin();
        const float4 wi = sheet ? flip_normal(wi_in) : wi_in;
        const float4 m = sheet ? wo + wi : wo * fresnel.eta + wi;
        const float l2 = simd::dot3(m, m);
        if (!(l2 > 0.0f) || (sheet && !(std::sqrt(l2) >= bsdf_constants::shading_epsilon)))
            return false;
        float4 h = m * (1.0f / std::sqrt(l2));
        if (h.z() < 0.0f)
            h = -h;
        const float t = simd::dot3(wo, h), w = simd::dot3(wi, h);
        if (!faces_microfacet(wo, t) || !faces_microfacet(wi, w))
            return false;
        const float c = std::abs(t), c_t = std::abs(w), d = distribution.D(h);
        const float g = distribution.G1(wo) * distribution.G1(wi);
        const S transmitted_part = (S(1.0f) - fresnel.eval_refraction(c, c_t)) * tint;
        p.symmetric = transmitted_part * (g * d * c * c_t / l2);
        p.pdf = c_t * d * h.z() / l2;
        return true;
    }

    S transmitted(const refracted_t& r) const noexcept
    {
        return (S(1.0f) - fresnel.eval_refraction(r.cos_o, r.cos_i)) * tint;
    }
    float masking(const float4& wo, const refracted_t& r) const noexcept
    {
        return distribution.G1(wo) * distribution.G1(r.wi);
    }

    // η²·T·G·|wo·h| / (|wo.z|·h.z)
    S radiance_weight(const float4& wo, const refracted_t& r) const noexcept
    {
        const float eta2 = fresnel.eta * fresnel.eta;
        return transmitted(r) * (eta2 * masking(wo, r) * r.cos_o / (std::abs(wo.z()) * r.h.z()));
    }
    // T·G·|wo·h| / (|wi.z|·h.z)
    S importance_weight(const float4& wo, const refracted_t& r) const noexcept
    {
        return transmitted(r) * (masking(wo, r) * r.cos_o / (std::abs(r.wi.z()) * r.h.z()));
    }
};

} // namespace VORTA_NS
