#pragma once

// The surface scattering that scatters nothing: its BSDF (a single null_reflection lobe)
// answers every evaluation and sample as invalid, so paths end and shadow rays stop at the
// surface, while it still counts as one diffuse lobe with zero albedo and roughness 1.

#include "base/surface_scattering.h"

namespace VORTA_NS {

class null_scattering_t final : public surface_scattering_t {
public:
    static plexo::iptr<i_surface_scattering_t> create();

    i_bsdf* make_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) override;
    i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) override;

private:
    null_scattering_t() = default;
};

} // namespace VORTA_NS
