/*
 * Implements the reference-counted command base: query_interface answers iid_command alone, and
 * release deletes the object when its count reaches zero.
 */
#include "undo/command.h"

namespace command {

command_t::~command_t() = default;

bool command_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == iid_command)
        return plexo::answer<i_command_t>(out, this);
    return false;
}

long command_t::add_ref() { return m_count.increment(); }

long command_t::release()
{
    const long n = m_count.decrement();
    if (n == 0)
        delete this;
    return n;
}

} // namespace command
