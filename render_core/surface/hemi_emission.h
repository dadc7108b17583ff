#pragma once

// Textured emission: radiance = colour(hit)·P(u, v), gated by mask(hit) ≥ threshold(hit).
// P is a power texture over the sphere of directions: with c the leaving direction in the
// hit's shading frame, (c·s, c·t, c·n), u = φ/2π (φ = atan2(c_t, c_s) in [0, 2π)) and
// v = 1 − θ/π (θ the angle to n), so v = 1 straight out along n.

#include "base/i_surface_emission.h"
#include "base/i_texture.h"
#include "base/param.h"
#include "bsdf/bsdf_math.h"
#include "bsdf/spectrum.h"

namespace VORTA_NS {

struct surface_record_t;

// The power texture's (u, v) for a direction given in the hit's frame.
math::vec2f emission_lookup_uv(const float4& local) noexcept;

class hemi_emission_t final : public param_t, public i_surface_emission_t {
public:
    static plexo::iptr<i_param_t> create(const plexo::iptr<i_2d_spectrum_t>& power,
                                         const plexo::iptr<i_surface_spectrum_t>& colour,
                                         const plexo::iptr<i_surface_numeric_t>& mask,
                                         const plexo::iptr<i_surface_numeric_t>& threshold);

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override { return param_t::add_ref(); }
    long release() override { return param_t::release(); }

    // mean(power)·mean(colour); 0 when the colour texture has no mean.
    float power() override;
    void emit(emission_query_t& query) override;

private:
    hemi_emission_t(const plexo::iptr<i_2d_spectrum_t>& power, const plexo::iptr<i_surface_spectrum_t>& colour,
                    const plexo::iptr<i_surface_numeric_t>& mask, const plexo::iptr<i_surface_numeric_t>& threshold)
        : m_power(power), m_colour(colour), m_mask(mask), m_threshold(threshold)
    {
    }

    plexo::iptr<i_2d_spectrum_t> m_power;
    plexo::iptr<i_surface_spectrum_t> m_colour;
    plexo::iptr<i_surface_numeric_t> m_mask;
    plexo::iptr<i_surface_numeric_t> m_threshold;
};

} // namespace VORTA_NS
