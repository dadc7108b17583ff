#pragma once

// The textured principled surface. At every hit it evaluates its parameters and makes one
// BSDF in the path's pool: where the mask cuts the surface away (threshold > mask) a
// pass-through BSDF, otherwise the lobe combination the builder chooses for the evaluated
// parameters and the relative index of refraction across the surface. For shadow rays it
// makes a cheaper BSDF whose straight lobe lets light pass only where the surface can be
// crossed without refraction.

#include "base/surface_scattering.h"
#include "bsdf/principled_params.h"

namespace VORTA_NS {

struct i_medium_t;

class principled_t final : public surface_scattering_t {
public:
    // A new surface holding one reference to each non-null parameter; `out` gets the
    // object's first reference.
    static void create(plexo::iptr<i_surface_scattering_t>& out, const principled_params_t& params);

    // The ray is not read (material_t has chosen the side already).
    i_bsdf* make_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) override;
    i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) override;

    const principled_params_t& params() const noexcept { return m_params; }

private:
    explicit principled_t(const principled_params_t& params) : m_params(params) {}
    ~principled_t() override;

    principled_params_t m_params;
};

// Completes the record the maker started (context, hit, eta and opacity set): the shading
// frame from the normal parameter, the lobe parameters, then the lobe choice and the
// placement in the context's pool.
i_bsdf* build_principled_bsdf(const principled_t& material, surface_record_t& hit, principled_eval_t& e,
                              path_context_t& context);

// The relative index of refraction at `hit` from the path's medium stack and the medium of
// the hit's material: below 1 entering a denser medium, above 1 leaving one, 1 where
// nothing changes (also without a medium stack or a hit medium).
float relative_ior(const path_context_t& context, const surface_record_t& hit);

} // namespace VORTA_NS
