#pragma once

// Shared constants and small helpers of the BSDF lobes: the shading frame change,
// the geometric guard and the refined reciprocal.

#include "math/constants.h"
#include "math/vec.h"
#include "simd/float4.h"
#include "vorta_ns.h"

#include <algorithm>

namespace VORTA_NS {

using simd::float4;

namespace bsdf_constants {
// 2^-16, clamped into [1e-9, 0.1] where it serves as a tolerance (which keeps it).
inline constexpr float shading_epsilon = std::clamp(1.5258789e-05f, 1e-9f, 0.1f);
// Two unit directions count as opposite when their dot product is at most this.
inline constexpr float opposite_bound = shading_epsilon - 1.0f;
} // namespace bsdf_constants

// Lobe flags: one side bit and one kind bit per lobe. Bit 0x04 belongs to no surface lobe:
// a medium's phase function reports it (with glossy), so masks that hold it admit media.
namespace lobe {
inline constexpr int reflection = 0x01;
inline constexpr int transmission = 0x02;
inline constexpr int phase = 0x04;
inline constexpr int diffuse = 0x08;
inline constexpr int glossy = 0x10;
inline constexpr int specular = 0x20;
inline constexpr int straight = 0x40;
inline constexpr int all = 0x7f;
} // namespace lobe

// The masks the integrators ask with.
namespace lobe_mask {
inline constexpr int every = 0x7f;              // sampling a bounce, weighing a light sample
inline constexpr int rough = 0x1f;              // no delta lobe: diffuse or glossy, either side
inline constexpr int rough_transmission = 0x1a; // diffuse or glossy transmission
inline constexpr int rough_reflection = 0x19;   // diffuse or glossy reflection
inline constexpr int diffuse = 0x0f;            // diffuse, either side
inline constexpr int diffuse_reflection = 0x09;
inline constexpr int delta = 0x67;                 // specular and straight lobes alone
inline constexpr int straight_transmission = 0x42; // pass-through alone: shadow rays
} // namespace lobe_mask

namespace lobe_checks {
inline constexpr int sides = lobe::reflection | lobe::transmission;
static_assert(lobe::all == (sides | lobe::phase | lobe::diffuse | lobe::glossy | lobe::specular | lobe::straight));
static_assert(lobe_mask::every == lobe::all);
static_assert(lobe_mask::rough == (sides | lobe::phase | lobe::diffuse | lobe::glossy));
static_assert(lobe_mask::rough_transmission == (lobe::transmission | lobe::diffuse | lobe::glossy));
static_assert(lobe_mask::rough_reflection == (lobe::reflection | lobe::diffuse | lobe::glossy));
static_assert(lobe_mask::diffuse == (sides | lobe::phase | lobe::diffuse));
static_assert(lobe_mask::diffuse_reflection == (lobe::reflection | lobe::diffuse));
static_assert(lobe_mask::delta == (sides | lobe::phase | lobe::specular | lobe::straight));
static_assert(lobe_mask::straight_transmission == (lobe::transmission | lobe::straight));
} // namespace lobe_checks

// A lobe takes part when every one of its flag bits is in the mask.
constexpr bool takes_part(int mask, int flags) noexcept { return (mask & flags) == flags; }

inline float4 local_dir(float x, float y, float z) noexcept { return float4(x, y, z, 0.0f); }

// (v·s, v·t, v·n): coordinates in the shading frame; the third is the cosine to n.
inline float4 to_local(const float4& v, const float4& s, const float4& t, const float4& n) noexcept
{
    return local_dir(simd::dot3(v, s), simd::dot3(v, t), simd::dot3(v, n));
}

inline float4 from_local(const float4& l, const float4& s, const float4& t, const float4& n) noexcept
{
    return s * l.x() + t * l.y() + n * l.z();
}

// 1/x as the processor's estimate refined by one Newton step.
inline float refined_rcp(float x) noexcept { return simd::rcp(x); }

} // namespace VORTA_NS
