/*
 * Pass-through lobe: sampling returns −wo with pdf 1 and the tint as weight, both forward and
 * reverse. Evaluation gives the same tint only for a pair of directions that are opposite within
 * bsdf_constants::opposite_bound.
 */
#pragma once

// Pass-through: the continued ray, coloured by `tint`. A delta lobe whose direction is
// the reversed wo; evaluation counts it only for directions opposite within the shading
// tolerance.

#include "bsdf/bsdf_math.h"
#include "bsdf/lobe_candidate.h"

namespace VORTA_NS {

template <class S>
struct straight_transmission {
    static constexpr int flags = lobe::straight | lobe::transmission;

    S tint{1.0f};

    static bool opposite(const float4& wo, const float4& wi) noexcept
    {
        // Directions count as opposite when their dot product is at most the bound, so wi need not
        // be exactly −wo.
        return simd::dot3(wo, wi) <= bsdf_constants::opposite_bound;
    }

    template <class Draw>
    float selection_weight(const float4&, Draw&) const noexcept
    {
        // Weighed against the other lobes by the tint's channel sum, whatever wo is.
        return channel_sum(tint);
    }

    bool eval(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        if (!opposite(wo, wi))
            return false;
        value = tint;
        pdf = 1.0f;
        return true;
    }
    bool eval_adjoint(const float4& wo, const float4& wi, S& value, float& pdf) const noexcept
    {
        // Pass-through carries the same value in both transport directions.
        return eval(wo, wi, value, pdf);
    }

    void sample(sample_variant variant, const float4& wo, float, float, lobe_candidate& c) const noexcept
    {
        c.flags = flags;
        c.valid = true;
        c.wi = -wo;
        c.pdf = 1.0f;
        c.weight = tint;
        c.roughness = 0.0f;
        if (has_reverse(variant)) {
            c.reverse_weight = tint;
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
