#pragma once

// A lobe that never scatters: every evaluation and sample is invalid with zero value.
// It still counts as one diffuse reflection lobe, with zero albedo and roughness 1.

#include "bsdf/bsdf_math.h"
#include "bsdf/lobe_candidate.h"

namespace VORTA_NS {

template <class S>
struct null_reflection {
    static constexpr int flags = lobe::diffuse | lobe::reflection;

    template <class Draw>
    float selection_weight(const float4&, Draw&) const noexcept
    {
        return 0.0f;
    }

    bool eval(const float4&, const float4&, S&, float&) const noexcept { return false; }
    bool eval_adjoint(const float4&, const float4&, S&, float&) const noexcept { return false; }

    void sample(sample_variant variant, const float4&, float, float, lobe_candidate& c) const noexcept
    {
        c.flags = flags;
        c.valid = false;
        c.wi = float4(0.0f);
        c.pdf = 0.0f;
        c.weight = S(0.0f);
        if (has_reverse(variant)) {
            c.reverse_weight = S(0.0f);
            c.reverse_pdf = 0.0f;
        }
    }

    template <class Draw>
    bool albedo(const float4&, Draw&, S& out) const noexcept
    {
        out = S(0.0f);
        return true;
    }

    float roughness_answer() const noexcept { return 1.0f; }
};

} // namespace VORTA_NS
