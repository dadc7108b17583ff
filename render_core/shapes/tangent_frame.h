#pragma once

#include "vorta_ns.h"

#include "simd/float4.h"

namespace VORTA_NS {

struct tangent_pair_t {
    simd::float4 a, b;
};

// Two unit vectors orthogonal to a non-zero n, (a, b, n) right-handed when n is a unit
// vector: a is the longer of x̂ × n and ŷ × n (ŷ × n on a tie), normalised; b = n × a,
// normalised.
tangent_pair_t tangent_frame(const simd::float4& n) noexcept;

} // namespace VORTA_NS
