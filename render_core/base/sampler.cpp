/*
 * Interface lookup and atomic reference count of samplers; only iid_sampler is answered, so an
 * iid_unknown request returns false, and release deletes the object at zero.
 */
#include "base/sampler.h"

#include "ids.h"

namespace VORTA_NS {

bool sampler_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_sampler)
        return plexo::answer(out, static_cast<i_sampler_t*>(this));
    return false;
}

long sampler_t::add_ref() { return plexo::atomic_increment(m_count); }

long sampler_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

} // namespace VORTA_NS
