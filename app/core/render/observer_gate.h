#pragma once

// A renderer calls its observers from copies it takes before the calls, so an observer may
// still be running, or about to run, after it was removed. A window that observes passes
// closes its gate before it goes: closing waits for a call in progress, and every later
// call does nothing.

#include <functional>
#include <mutex>

namespace app {

class observer_gate_t {
public:
    // Runs `call` unless the gate is closed; false when it was closed (nothing ran).
    // Never call close() from inside `call`.
    bool run(const std::function<void()>& call);

    // Returns once no call is in progress; no call runs after it.
    void close();

    bool is_closed() const;

private:
    mutable std::mutex mutex;
    bool closed = false;
};

} // namespace app
