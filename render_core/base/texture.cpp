/*
 * Maps each of the five evaluation interface ids to its own base subobject, so the returned
 * pointer is adjusted for that interface; any other id, iid_unknown included, goes to param_t,
 * which answers with the i_param_t base.
 */
#include "base/texture.h"

#include "ids.h"

namespace VORTA_NS {

bool texture_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_2d_numeric)
        return plexo::answer(out, static_cast<i_2d_numeric_t*>(this));
    if (iid == iid_2d_spectrum)
        return plexo::answer(out, static_cast<i_2d_spectrum_t*>(this));
    if (iid == iid_surface_spectrum)
        return plexo::answer(out, static_cast<i_surface_spectrum_t*>(this));
    if (iid == iid_surface_normal)
        return plexo::answer(out, static_cast<i_surface_normal_t*>(this));
    if (iid == iid_surface_numeric)
        return plexo::answer(out, static_cast<i_surface_numeric_t*>(this));
    return param_t::query_interface(iid, out);
}

} // namespace VORTA_NS
