#pragma once

#include "vorta_ns.h"

#include "base/i_displacement.h"
#include "base/i_medium.h"
#include "base/i_surface_emission.h"
#include "base/i_surface_scattering.h"
#include "plexo/unknown.h"

namespace VORTA_NS {

// The six render objects that describe a surface and the volume behind it. The front side
// of a hit is the side its geometric normal points to.
struct i_material_t : plexo::i_unknown_t {
    virtual const plexo::iptr<i_surface_scattering_t>& get_front_scattering() const = 0;
    virtual const plexo::iptr<i_surface_scattering_t>& get_back_scattering() const = 0;
    virtual const plexo::iptr<i_vertex_displacement_t>& get_displacement() const = 0;
    virtual const plexo::iptr<i_medium_t>& get_medium() const = 0;
    virtual const plexo::iptr<i_surface_emission_t>& get_front_emission() const = 0;
    virtual const plexo::iptr<i_surface_emission_t>& get_back_emission() const = 0;
    // The scattering of the side the ray arrives at (front when direction · ng < 0).
    virtual i_bsdf* make_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) const = 0;
    virtual i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) const = 0;
};

} // namespace VORTA_NS
