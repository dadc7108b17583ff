#pragma once

// Crash dumps. The handler catches the signals of a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, SIGSYS, SIGTRAP) on an alternate stack, so that a stack overflow of the installing
// thread is caught too, and does only async-signal-safe work: it writes the crashing thread's
// return addresses (boost::stacktrace::safe_dump_to) and, beside them, the signal, the
// interrupted instruction and the process's module map, into files whose names were chosen
// when it was installed. Then it lets the signal end the process as it would have without a
// handler (the exit status still names the signal). Reading a dump back into a report is
// crash_report's work, done at the next start; nothing leaves the machine.
//
// Files of one crash, in the dump folder: "<name>.dump" (raw frames) and "<name>.info".

#include <filesystem>

namespace app {

class crash_handler_t {
public:
    // Creates `folder` when missing and installs the handler for this process, its dumps going
    // into `folder`. Also sets up the alternate signal stack of the calling thread (the GUI
    // thread). Returns false, with nothing installed, when the folder cannot be made or the
    // handler cannot be installed. Calling it again re-targets the dumps.
    static bool install(const std::filesystem::path& folder);

    // Puts back the handlers that were in place before `install`.
    static void uninstall();

    // The dump file a crash of this process would write (empty before `install`).
    static std::filesystem::path dump_path();

    // File extensions of a dump's two files.
    static constexpr const char* dump_extension = ".dump";
    static constexpr const char* info_extension = ".info";
};

} // namespace app
