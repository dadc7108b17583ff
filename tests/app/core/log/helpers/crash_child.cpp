// A program that installs the crash handler and then crashes the way it is told, for the
// crash-handler test, which runs it as a child process:
//
//     crash_child <dump folder> fault|abort|overflow|wait|report
//
// "wait" prints "ready" once the handler is in place and sleeps until a signal ends it.
// "report" does what the program's next start does: it turns the dumps into reports.
// The lines marked "crash line" are where the test expects the reports to point.

#include "app/core/application/crash_report.h"
#include "app/core/log/crash_handler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int* volatile nowhere = nullptr; // volatile: the compiler cannot see that it is null
volatile int depth_limit = 1 << 30; // far beyond any stack

// The fault itself is what the test needs: the undefined-behaviour check would stop the
// program before the write, and the crash handler would have nothing to catch.
__attribute__((noinline, no_sanitize("null"))) void write_through_null()
{
    *nowhere = 42; // crash line: fault
}

__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth > depth_limit)
        return 0;
    return recurse(depth + 1) + frame[0]; // crash line: overflow
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* mode = argv[2];
    if (std::strcmp(mode, "report") == 0) {
        const auto reports = app::write_crash_reports(argv[1], app::make_crash_annotations());
        return reports.size() == 1 ? 0 : 4;
    }
    if (!app::crash_handler_t::install(argv[1]))
        return 2;
    if (std::strcmp(mode, "fault") == 0)
        write_through_null();
    else if (std::strcmp(mode, "abort") == 0)
        std::abort(); // crash line: abort
    else if (std::strcmp(mode, "overflow") == 0)
        return recurse(0);
    else if (std::strcmp(mode, "wait") == 0) {
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            pause(); // crash line: wait
    }
    return 3;
}
