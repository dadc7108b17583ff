#pragma once

// Invariant checks. VORTA_DCHECK(condition) is on in Debug and sanitizer builds, where a
// broken invariant stops the program with the condition and its place; in release builds
// the condition is not evaluated, so a check may cost what it likes. The code after a
// check still handles the broken case as before: a check finds the fault, it does not
// replace the guard.

#include "vorta_ns.h"

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORTA_DCHECK_ON 1
#else
#define VORTA_DCHECK_ON 0
#endif

namespace VORTA_NS::sys {

// Writes "check failed: <expression> at <file>:<line>" to stderr and aborts.
[[noreturn]] void check_failed(const char* expression, const char* file, int line) noexcept;

} // namespace VORTA_NS::sys

#if VORTA_DCHECK_ON
#define VORTA_DCHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::VORTA_NS::sys::check_failed(#condition, __FILE__, __LINE__))
#else
#define VORTA_DCHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif
