/*
 * Reports a failed check on stderr, flushes it so the message survives, and then aborts the
 * process.
 */
#include "sys/check.h"

#include <cstdio>
#include <cstdlib>

namespace VORTA_NS::sys {

void check_failed(const char* expression, const char* file, int line) noexcept
{
    std::fprintf(stderr, "check failed: %s at %s:%d\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace VORTA_NS::sys
