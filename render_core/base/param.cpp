/*
 * Interface lookup and atomic reference count of parameter objects; the count starts at zero, and
 * release deletes the object when it returns to zero.
 */
#include "base/param.h"

#include "ids.h"

namespace VORTA_NS {

bool param_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_param)
        return plexo::answer(out, static_cast<i_param_t*>(this));
    return false;
}

long param_t::add_ref() { return plexo::atomic_increment(m_count); }

long param_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

} // namespace VORTA_NS
