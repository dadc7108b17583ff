#pragma once

// Empty space: index of refraction 1, no absorption, no scattering.

#include "base/medium.h"
#include "plexo/unknown.h"

namespace VORTA_NS {

class vacuum_t final : public medium_t {
public:
    static plexo::iptr<i_medium_t> create(int precedence);

    float ior(const path_context_t& context) override;
    i_phase* sample(medium_sample_query_t& query) override;
    void transmittance(medium_transmittance_query_t& query) override;

private:
    explicit vacuum_t(int precedence) : medium_t(precedence) {}
};

} // namespace VORTA_NS
