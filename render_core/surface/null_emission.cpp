/*
 * Zero emission. The object answers only as surface emission, and every emit writes black.
 */
#include "surface/null_emission.h"

#include "bsdf/surface_queries.h"
#include "ids.h"

namespace VORTA_NS {

plexo::iptr<i_param_t> null_emission_t::create()
{
    return plexo::iptr<i_param_t>(static_cast<i_param_t*>(new null_emission_t));
}

bool null_emission_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_surface_emission)
        return plexo::answer(out, static_cast<i_surface_emission_t*>(this));
    return param_t::query_interface(iid, out);
}

// The direction and the hit are ignored; the radiance is black whatever the query holds.
void null_emission_t::emit(emission_query_t& q) { *q.radiance = rgb_spec(0.0f); }

} // namespace VORTA_NS
