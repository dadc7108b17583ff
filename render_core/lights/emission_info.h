#pragma once

#include "vorta_ns.h"

#include "math/constants.h"
#include "simd/float4.h"

#include <algorithm>
#include <limits>

namespace VORTA_NS {

// Position bounds, orientation cone and power of one emitter, a cluster of emitters or a
// split bucket. An axis of (0, 0, 0) stands for an emitter without orientation. A default
// record is the empty summary, the identity of merge.
struct emission_info_t {
    simd::float4 bounds_min{simd::float4(std::numeric_limits<float>::infinity())};
    simd::float4 bounds_max{simd::float4(-std::numeric_limits<float>::infinity())};
    simd::float4 axis;
    float theta_o = 0; // half-angle of the cone around axis that holds every normal
    float theta_e = 0; // spread of the emission about each normal
    float power = 0;

    // this := this ∪ b: the bounds' union, the sum of the powers and a cone that holds
    // both cones (the orientation-cone union of Conty Estevez and Kulla).
    void merge(const emission_info_t& b) noexcept;

private:
    // x, y or z not 0 (NaN counts as not 0).
    static bool has_axis(const simd::float4& a) noexcept
    {
        return (simd::movemask(a != simd::float4(0.0f)) & 0x7) != 0;
    }
    // Whether dot3(a, b) is NaN, with the same sums in the same order, without leaving the register.
    static bool dot3_is_nan(const simd::float4& a, const simd::float4& b) noexcept
    {
        const simd::float4 p = a * b;
        const simd::float4 d = (p + simd::shuffle<1, 1, 1, 1>(p)) + simd::shuffle<2, 2, 2, 2>(p);
        return (simd::movemask(d != d) & 0x1) != 0;
    }
    // The orientation part of merge once both records have an axis.
    void merge_cones(const emission_info_t& b) noexcept;
};

// The builder merges every emitter into a bucket per axis, and most buckets soon hold the
// whole sphere; then only the bounds, the power and the spread change. So that case is
// answered here, inline, with exactly the values the full cone union gives for it: a cone
// of the whole sphere that is at least as wide as b's holds b's cone, unless a NaN among
// the operands sends the union down its general path.
inline void emission_info_t::merge(const emission_info_t& b) noexcept
{
    bounds_min = simd::min(bounds_min, b.bounds_min);
    bounds_max = simd::max(bounds_max, b.bounds_max);
    power += b.power;

    if (!has_axis(axis)) {
        axis = b.axis;
        theta_o = b.theta_o;
        theta_e = b.theta_e;
        return;
    }
    if (!has_axis(b.axis))
        return;
    if (theta_o >= math::pi && b.theta_o <= theta_o && !dot3_is_nan(axis, b.axis)) {
        theta_e = std::max(theta_e, b.theta_e);
        return;
    }
    merge_cones(b);
}

inline emission_info_t merge(emission_info_t a, const emission_info_t& b) noexcept
{
    a.merge(b);
    return a;
}

} // namespace VORTA_NS
