#pragma once

// A homogeneous medium: per-channel absorption σa and scattering σs, extinction
// σt = σa + σs, and a Henyey–Greenstein phase function. Along a segment of length d the
// transmittance is T = exp(−σt·d).
//
// Distance sampling picks a channel c uniformly and draws t with density σt[c]·exp(−σt[c]·t);
// the estimator uses the one-sample mixture over the three channels, so a scattering event
// at t weighs T(t)·σs / mean(T(t)·σt) and a passed segment T(tfar) / mean(T(tfar)). The
// expected weight of passing is then T and that of scattering (σs/σt)(1 − T), per channel.

#include "base/medium.h"
#include "bsdf/spectrum.h"
#include "plexo/unknown.h"

namespace VORTA_NS {

class uniform_medium_t final : public medium_t {
public:
    // Throws std::invalid_argument for a negative or non-finite coefficient, |g| ≥ 1 or an
    // index that is not a positive number.
    static plexo::iptr<i_medium_t> create(int precedence, float ior, const rgb_spec& sigma_a, const rgb_spec& sigma_s,
                                          float g);

    float ior(const path_context_t& context) override;
    i_phase* sample(medium_sample_query_t& query) override;
    void transmittance(medium_transmittance_query_t& query) override;

    const rgb_spec& sigma_t() const noexcept { return m_sigma_t; }

private:
    uniform_medium_t(int precedence, float ior, const rgb_spec& sigma_a, const rgb_spec& sigma_s, float g);

    rgb_spec attenuation(float d) const noexcept;

    float m_ior;
    rgb_spec m_sigma_a, m_sigma_s, m_sigma_t;
    float m_g;
};

} // namespace VORTA_NS
