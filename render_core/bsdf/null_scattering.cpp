/*
 * Creates the null surface scattering and, at each hit, places in the path's pool a BSDF with one
 * lobe_null lobe on the hit's shading frame; shadow rays get that same BSDF.
 */
#include "bsdf/null_scattering.h"

#include "base/path_context.h"
#include "base/surface_record.h"
#include "bsdf/bsdf_types.h"

namespace VORTA_NS {

plexo::iptr<i_surface_scattering_t> null_scattering_t::create()
{
    return plexo::iptr<i_surface_scattering_t>(new null_scattering_t());
}

i_bsdf* null_scattering_t::make_bsdf(const RTCRay&, surface_record_t& hit, path_context_t& context)
{
    // The frame uses the shading axes and normal derivatives, while the geometric normal hit.ng
    // goes to placement separately.
    const bsdf_frame_t frame{hit.s, hit.t, hit.ns, hit.dndu, hit.dndv};
    return place_bsdf<single_type<lobe_null>>(*context.pool, hit.ng, frame, lobe_null{});
}

i_bsdf* null_scattering_t::make_shadow_bsdf(const RTCRay& ray, surface_record_t& hit, path_context_t& context)
{
    return make_bsdf(ray, hit, context);
}

} // namespace VORTA_NS
