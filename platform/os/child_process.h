#pragma once

// A helper program run as a child process under resource limits, its output read through a
// pipe. Used for work on outside files that must not be able to crash, hang or exhaust the
// calling program.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace os {

// Soft limits, which the child may raise up to the ceilings (its hard limits); a ceiling of 0
// is the soft limit itself.
struct child_limits {
    std::uint64_t address_space_bytes = 0; // 0: no limit
    std::uint32_t cpu_seconds = 0;         // 0: no limit; past it the child gets SIGXCPU, a second past the ceiling SIGKILL
    std::uint64_t address_space_ceiling = 0;
    std::uint32_t cpu_ceiling = 0;
};

// A child's time so far: on a processor, and ready but waiting for one (a loaded machine).
struct child_times {
    double running_seconds = 0;
    double waiting_seconds = 0;
};

// How a child ended.
struct child_exit {
    bool signalled = false;
    int code = 0; // exit code, or the signal number when signalled
};

class child_process {
public:
    child_process() = default;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    // A child still running is killed and reaped.
    ~child_process();

    // Starts `program` with `args` (not counting the program itself). The child's
    // descriptor 3 is the write end of a pipe read by read(); its standard input and output
    // are /dev/null, its standard error is ours; no other descriptor is passed on, and it
    // writes no core file. The child gets SIGKILL when the thread that started it ends (the
    // whole program included), and does not start at all when that happened before it
    // could ask for this. Throws std::system_error when the program cannot be started
    // (a program that exists but fails to execute ends with exit code 127).
    void start(const std::filesystem::path& program, const std::vector<std::string>& args, const child_limits& limits);

    // Reads what the child wrote, waiting at most `timeout`: the byte count, 0 at the end
    // of its output, or -1 when nothing came in time.
    std::ptrdiff_t read(void* buffer, std::size_t bytes, std::chrono::milliseconds timeout);

    // Ends the child at once (SIGKILL); harmless when it has ended already.
    void kill();
    // Waits for the child to end and tells how. Call once, after start().
    child_exit wait();

    bool running() const noexcept { return m_pid > 0; }

    // The child's present soft limits (it may have raised them; the ceilings are left 0);
    // 0 for one it does not have, all 0 once it has ended.
    child_limits current_limits() const;
    // The child's time so far; nothing when it has ended or the system does not tell.
    std::optional<child_times> times() const;

private:
    int m_pid = -1;
    int m_read_fd = -1;
};

} // namespace os
