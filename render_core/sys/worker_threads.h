#pragma once

// The threading library's worker threads run its code for as long as they live. The loader
// unloads a build of the render core when its last device is gone, and with it the
// threading library when the host does not link that too: the workers must be gone first.

#include "vorta_ns.h"

namespace VORTA_NS::sys {

// Waits until every worker thread of the threading library has ended. False, without
// waiting, while anything else still holds the task scheduler: another thread that has run
// parallel work and lives on, an arena, a caller inside a task. The next parallel loop
// makes the workers again.
bool finish_worker_threads() noexcept;

// Marks the module that holds this code (with the libraries it loaded) as never to be
// unloaded: the way out when its worker threads cannot be finished. False when refused.
bool keep_module_loaded() noexcept;

} // namespace VORTA_NS::sys
