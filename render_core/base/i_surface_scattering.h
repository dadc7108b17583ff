#pragma once

#include "vorta_ns.h"

#include "plexo/unknown.h"
#include "rtc/embree.h"

namespace VORTA_NS {

struct surface_record_t;
struct path_context_t;
struct i_bsdf;

// Makes the BSDF of a hit in the context's memory pool. The ray is what material_t reads
// to pick the side; the makers themselves need not read it.
struct i_surface_scattering_t : plexo::i_unknown_t {
    virtual i_bsdf* make_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) = 0;
    // A BSDF whose straight (pass-through) lobe lets shadow rays through the surface.
    virtual i_bsdf* make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context) = 0;
};

} // namespace VORTA_NS
