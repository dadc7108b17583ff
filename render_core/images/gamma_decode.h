#pragma once

// x^2.2, the decode of display-encoded 8- and 16-bit texels: four lanes at once from the
// vector logarithm and exponential over the core's 4-lane vectors, and the C library's
// powf for one value.

#include "vorta_ns.h"

#include "simd/float4.h"

#include <cmath>

namespace VORTA_NS {

// Natural logarithm per lane for finite x >= 2^-126; about 1 ulp.
simd::float4 log4(const simd::float4& x) noexcept;

// e^x per lane for x in [-104, 88.7]; about 1 ulp (results below 2^-126 are subnormal).
simd::float4 exp4(const simd::float4& x) noexcept;

// x^2.2 per lane for x in [0, 1] (texel values). Lanes below 2^-126, and lanes whose
// 2.2 ln x is below -104, give 0.
simd::float4 pow22(const simd::float4& x) noexcept;

inline float pow22(float x) noexcept { return std::pow(x, 2.2f); }

} // namespace VORTA_NS
