/*
 * Reference counting and interface lookup of the camera base.
 */
#include "base/camera.h"

#include "ids.h"

namespace VORTA_NS {

bool camera_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    // plexo::iid_unknown yields the i_camera_t base, the primary one, so every unknown pointer to
    // a camera is the same.
    if (iid == plexo::iid_unknown || iid == iid_camera)
        return plexo::answer(out, static_cast<i_camera_t*>(this));
    if (iid == iid_instance)
        return plexo::answer(out, static_cast<i_instance_t*>(this));
    return false;
}

long camera_t::add_ref() { return plexo::atomic_increment(m_count); }

long camera_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    // m_count starts at 0, so the object lives from its first add_ref until the matching release.
    if (n == 0)
        delete static_cast<i_camera_t*>(this);
    return n;
}

} // namespace VORTA_NS
