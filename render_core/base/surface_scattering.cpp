/*
 * Answers iid_unknown and iid_surface_scattering with the i_surface_scattering_t base and keeps
 * the atomic reference count, deleting the object when release brings it to zero.
 */
#include "base/surface_scattering.h"

#include "ids.h"

namespace VORTA_NS {

bool surface_scattering_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_surface_scattering)
        return plexo::answer(out, static_cast<i_surface_scattering_t*>(this));
    return false;
}

long surface_scattering_t::add_ref() { return plexo::atomic_increment(m_count); }

long surface_scattering_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

} // namespace VORTA_NS
