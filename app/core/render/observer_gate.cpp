/*
 * Runs gated calls and closing under one mutex, so close waits for a running call, and later runs
 * return false.
 */
#include "app/core/render/observer_gate.h"

namespace app {

bool observer_gate_t::run(const std::function<void()>& call)
{
    std::lock_guard lock(mutex);
    if (closed)
        return false;
    call();
    return true;
}

void observer_gate_t::close()
{
    std::lock_guard lock(mutex);
    closed = true;
}

bool observer_gate_t::is_closed() const
{
    std::lock_guard lock(mutex);
    return closed;
}

} // namespace app
