#pragma once

// Typed calls over the BSDF's query records: each helper builds the record of pointers on
// its own frame and hands back the answer, empty when the BSDF reports it not valid. The
// callers read like the operation they ask for, and no record is spelled out twice.

#include "vorta_ns.h"

#include "bsdf/bsdf.h"
#include "bsdf/spectrum.h"
#include "math/vec.h"
#include "sys/check.h"

#include <optional>

namespace VORTA_NS {

// A direction the BSDF drew.
struct bsdf_draw_t {
    float4 wi;       // world space
    float pdf = 0;   // solid-angle density, positive
    rgb_spec weight; // value times cosine factor over pdf
    int flags = 0;   // of the lobe that drew it
    bsdf_frame_t frame;
    float roughness = 1;
};

// The value of the BSDF for a pair of directions.
struct bsdf_value_t {
    rgb_spec value; // BSDF times the transport's cosine factor
    float pdf = 0;  // density of drawing wi from wo
};

// Draws wi from the lobes in `lobe_mask` (radiance transport, no reverse outputs).
inline std::optional<bsdf_draw_t> sample_bsdf(const i_bsdf& b, const float4& wo, const math::vec2f& u, float u_lobe,
                                              int lobe_mask, i_sampler_t* sampler)
{
    bsdf_sample_t out{};
    rgb_spec weight(0.0f);
    int flags = 0;
    bsdf_frame_t frame;
    float roughness = 1.0f;
    bool valid = false;
    b.sample(
        {&wo, &u, &u_lobe, &lobe_mask, &out, &weight, &flags, &frame, &roughness, &valid, &sampler, nullptr, nullptr});
    if (!valid)
        return std::nullopt;
    // A drawn direction has a density; callers still guard, so release builds stay safe.
    VORTA_DCHECK(out.pdf > 0);
    return bsdf_draw_t{out.wi, out.pdf, weight, flags, frame, roughness};
}

inline std::optional<bsdf_value_t> eval_bsdf(const i_bsdf& b, const float4& wo, const float4& wi, int lobe_mask,
                                             i_sampler_t* sampler)
{
    bsdf_value_t r{rgb_spec(0.0f), 0.0f};
    bool valid = false;
    b.eval({&wo, &wi, &lobe_mask, &r.value, &r.pdf, &valid, &sampler});
    if (!valid)
        return std::nullopt;
    return r;
}

// The directional albedo seen from wo over the lobes in `lobe_mask`.
inline std::optional<rgb_spec> bsdf_albedo(const i_bsdf& b, const float4& wo, int lobe_mask, i_sampler_t* sampler)
{
    rgb_spec albedo(1.0f);
    bool valid = false;
    b.albedo({&wo, &lobe_mask, &albedo, &valid, &sampler});
    if (!valid)
        return std::nullopt;
    return albedo;
}

// The mean roughness of the lobes in `lobe_mask`.
inline std::optional<float> bsdf_roughness(const i_bsdf& b, int lobe_mask, i_sampler_t* sampler)
{
    float roughness = 1.0f;
    bool valid = false;
    b.roughness({&lobe_mask, &roughness, &valid, &sampler});
    if (!valid)
        return std::nullopt;
    return roughness;
}

} // namespace VORTA_NS
