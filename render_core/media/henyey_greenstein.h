#pragma once

// The Henyey–Greenstein phase function
//   p(wo, wi) = (1 − g²) / (4π (1 + g² + 2g·(wo·wi))^(3/2)),
// which for g > 0 favours wi ≈ −wo (forward scattering: the path keeps its direction of
// travel) and for g < 0 wi ≈ wo. ∫ p dωi = 1 and the mean cosine between the direction of
// travel −wo and wi is g.

#include "media/medium_queries.h"

namespace VORTA_NS {

struct henyey_greenstein final : i_phase {
    // The flags a drawn direction reports: glossy, and a bit no surface lobe sets.
    static constexpr int flags = lobe::glossy | lobe::phase;

    float g = 0.0f;

    explicit henyey_greenstein(float g_) : g(g_) {}

    float density(float cos_wo_wi) const noexcept;

    rgb_spec& eval(rgb_spec& out, const float4& wo, const float4& wi, float* pdf,
                   const path_context_t& context) const override;
    rgb_spec& sample(rgb_spec& weight, const float4& wo, const float u[2], bsdf_sample_t& out, int* flags_out,
                     const path_context_t& context) const override;
};

} // namespace VORTA_NS
