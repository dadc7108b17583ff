#pragma once

// A clear medium: it refracts at its boundaries but neither absorbs nor scatters.

#include "base/medium.h"
#include "plexo/unknown.h"

#include <cmath>

namespace VORTA_NS {

// Media whose index differs from 1 take precedence over index-matched ones: 10 is added
// to the precedence of a medium with |ior − 1| above this tolerance.
inline constexpr float ior_match_tolerance = 9.9999997e-06f;
inline int adjusted_precedence(int precedence, float ior) noexcept
{
    return std::abs(ior - 1.0f) > ior_match_tolerance ? precedence + 10 : precedence;
}

class dielectric_t final : public medium_t {
public:
    // Throws std::invalid_argument for an index that is not a positive finite number.
    static plexo::iptr<i_medium_t> create(int precedence, float ior);

    float ior(const path_context_t& context) override;
    i_phase* sample(medium_sample_query_t& query) override;
    void transmittance(medium_transmittance_query_t& query) override;

private:
    dielectric_t(int precedence, float ior) : medium_t(adjusted_precedence(precedence, ior)), m_ior(ior) {}
    float m_ior;
};

} // namespace VORTA_NS
