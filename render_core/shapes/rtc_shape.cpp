/*
 * Answers i_shape_t for the unknown and shape ids and i_rtc_geometry_t for its own id, clearing
 * the output first; references are counted atomically.
 */
#include "shapes/rtc_shape.h"

#include "ids.h"

#include "plexo/atomic.h"

namespace VORTA_NS {

bool rtc_shape_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_shape)
        return plexo::answer(out, static_cast<i_shape_t*>(this));
    if (iid == iid_rtc_geometry)
        return plexo::answer(out, static_cast<i_rtc_geometry_t*>(this));
    return false;
}

long rtc_shape_t::add_ref() { return plexo::atomic_increment(m_count); }

long rtc_shape_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    // After a release that returns 0 the object is gone, so the caller's pointer must not be used
    // again.
    if (n == 0)
        delete this;
    return n;
}

} // namespace VORTA_NS
