#pragma once

// Reflectance of a smooth dielectric interface. `eta_rgb` is, per channel, the index of
// the medium on the side of the evaluated direction over the index beyond; `eta` is the
// same ratio as one number, read only by the transmission lobes to bend directions.

#include "bsdf/bsdf_math.h"
#include "bsdf/spectrum.h"

namespace VORTA_NS {

template <class S>
struct fresnel_dielectric {
    S eta_rgb{1.0f};
    float eta = 1.0f;

    // F for the cosine c in [0, 1] between a direction and the surface normal it meets.
    // Total internal reflection (and the exactly grazing refraction) gives 1.
    S eval(float c) const noexcept
    {
        const float4 cv(c);
        const float4 e = eta_rgb.v;
        const float4 k(std::max(1.0f - c * c, 0.0f));
        const float4 t2 = simd::max(float4(1.0f) - k * e * e, float4(0.0f));
        const float4 cos_t = simd::sqrt(t2);
        return select_total_reflection(t2, reflectance(cv, cos_t, e));
    }

    // F for known cosines on both sides (c on the incident side, c_t beyond), as the
    // refracting lobes use it; symmetric in c and c_t.
    S eval_refraction(float c, float c_t) const noexcept { return reflectance(float4(c), float4(c_t), eta_rgb.v); }

private:
    static S reflectance(const float4& c, const float4& cos_t, const float4& e) noexcept
    {
        const float4 r_s = (e * c - cos_t) / (e * c + cos_t);
        const float4 r_p = (c - e * cos_t) / (c + e * cos_t);
        return float4(0.5f) * (r_s * r_s + r_p * r_p);
    }
    static S select_total_reflection(const float4& t2, const S& f) noexcept
    {
        return simd::select(t2 == float4(0.0f), float4(1.0f), f.v);
    }
};

} // namespace VORTA_NS
