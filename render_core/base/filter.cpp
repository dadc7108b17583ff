/*
 * Interface lookup and atomic reference counting shared by the pixel filters, which answer
 * iid_unknown and iid_filter.
 */
#include "base/filter.h"

#include "ids.h"

namespace VORTA_NS {

bool filter_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_filter)
        return plexo::answer(out, static_cast<i_filter_t*>(this));
    return false;
}

long filter_t::add_ref() { return plexo::atomic_increment(m_count); }

long filter_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    // The count starts at 0, and the last release deletes the filter.
    if (n == 0)
        delete this;
    return n;
}

} // namespace VORTA_NS
