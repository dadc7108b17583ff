#pragma once

#include "vorta_ns.h"

#include "simd/float4.h"

#include <limits>

namespace VORTA_NS {

// Position bounds, orientation cone and power of one emitter, a cluster of emitters or a
// split bucket. An axis of (0, 0, 0) stands for an emitter without orientation. A default
// record is the empty summary, the identity of merge.
struct emission_info_t {
    simd::float4 bounds_min{simd::float4(std::numeric_limits<float>::infinity())};
    simd::float4 bounds_max{simd::float4(-std::numeric_limits<float>::infinity())};
    simd::float4 axis;
    float theta_o = 0;  // half-angle of the cone around axis that holds every normal
    float theta_e = 0;  // spread of the emission about each normal
    float power = 0;

    // this := this ∪ b: the bounds' union, the sum of the powers and a cone that holds
    // both cones (the orientation-cone union of Conty Estevez and Kulla).
    void merge(const emission_info_t& b) noexcept;
};

inline emission_info_t merge(emission_info_t a, const emission_info_t& b) noexcept
{
    a.merge(b);
    return a;
}

} // namespace VORTA_NS
