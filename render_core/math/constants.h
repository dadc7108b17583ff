#pragma once

// The circle constants, each a float rounded once from its exact value. The multiples
// are scaled by powers of two, which is exact, so they equal the rounded exact values too.

#include "vorta_ns.h"

#include <numbers>

namespace VORTA_NS::math {

inline constexpr float pi = std::numbers::pi_v<float>;
inline constexpr float two_pi = 2.0f * pi;
inline constexpr float half_pi = 0.5f * pi;
inline constexpr float inv_pi = std::numbers::inv_pi_v<float>;
inline constexpr float inv_two_pi = 0.5f * inv_pi;
inline constexpr float inv_four_pi = 0.25f * inv_pi;

static_assert(pi == 3.1415927f && two_pi == 6.2831855f && half_pi == 1.5707964f);
static_assert(inv_pi == 0.31830987f && inv_two_pi == 0.15915494f && inv_four_pi == 0.0795774715459476678f);

} // namespace VORTA_NS::math
