/*
 * Answers iid_medium with the i_medium_t base and passes every other id to param_t.
 */
#include "base/medium.h"

#include "ids.h"

namespace VORTA_NS {

bool medium_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_medium)
        return plexo::answer(out, static_cast<i_medium_t*>(this));
    return param_t::query_interface(iid, out);
}

} // namespace VORTA_NS
