/*
 * Interface lookup, atomic counting and parameter replacement shared by the lights and
 * environments.
 */
#include "base/light.h"

#include "ids.h"

namespace VORTA_NS {

bool light_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_instance)
        return plexo::answer(out, static_cast<i_instance_t*>(this));
    return false;
}

long light_t::add_ref() { return plexo::atomic_increment(m_count); }

long light_t::release()
{
    const long n = plexo::atomic_decrement(m_count);
    if (n == 0)
        delete this;
    return n;
}

void light_t::set_params(const plexo::any_map& params)
{
    // Skips self-assignment when the caller hands back this light's own map, as get_params()
    // returns it.
    if (&params != &m_params)
        m_params = params;
}

} // namespace VORTA_NS
