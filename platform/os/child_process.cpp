/*
 * Runs a helper program in a forked child on Linux and reads its output through a pipe. start
 * builds everything that allocates before forking; the child then runs exec_child to set its
 * limits and descriptors and exec, while the parent keeps only the pipe's read end and the pid.
 * read polls and then reads, and wait reaps the child and clears m_pid. The destructor kills and
 * reaps a child still running, then closes the pipe.
 */
#include "os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace os {

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Runs in the forked child before exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const char* program, char* const* argv, int write_fd, int null_fd, const child_limits& limits, pid_t parent)
{
    // A child left behind by a program that was killed would go on reading under init.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl, the child has already been reparented and would never get
    // the signal, so it quits at once.
    if (::getppid() != parent)
        ::_exit(127);
    if (limits.address_space_bytes > 0) {
        const rlimit as{limits.address_space_bytes, std::max(limits.address_space_bytes, limits.address_space_ceiling)};
        ::setrlimit(RLIMIT_AS, &as);
    }
    if (limits.cpu_seconds > 0) {
        // The hard limit is one second past the larger of soft and ceiling, so the kernel sends
        // SIGXCPU at the soft limit and SIGKILL later: 10 seconds with no ceiling gives limits of
        // 10 and 11.
        const rlimit cpu{limits.cpu_seconds, std::max(limits.cpu_seconds, limits.cpu_ceiling) + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // The signal mask and ignored dispositions survive exec, so both are reset to defaults for the
    // program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // dup2 onto the same descriptor would leave its close-on-exec flag set, so that case clears
    // the flag directly.
    if (write_fd == 3)
        ::fcntl(3, F_SETFD, 0);
    else if (::dup2(write_fd, 3) < 0)
        ::_exit(127);
    if (null_fd >= 0) {
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
    }
    ::syscall(SYS_close_range, 4u, ~0u, 0u);
    ::execv(program, argv);
    ::_exit(127);
}

} // namespace

child_process::~child_process()
{
    if (m_pid > 0) {
        kill();
        wait();
    }
    if (m_read_fd >= 0)
        ::close(m_read_fd);
}

void child_process::start(const std::filesystem::path& program, const std::vector<std::string>& args, const child_limits& limits)
{
    if (::access(program.c_str(), X_OK) != 0)
        fail(program.c_str());
    // Everything the child needs is made before the fork.
    const std::string path = program.string();
    std::vector<std::string> strings{path};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe2");
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        exec_child(path.c_str(), argv.data(), fds[1], null_fd, limits, parent);
    // Saved before the closes below can change errno.
    const int fork_errno = errno;
    ::close(fds[1]);
    if (null_fd >= 0)
        ::close(null_fd);
    if (pid < 0) {
        ::close(fds[0]);
        errno = fork_errno;
        fail("fork");
    }
    m_pid = pid;
    m_read_fd = fds[0];
    ::fcntl(m_read_fd, F_SETPIPE_SZ, 1 << 20); // fewer wake-ups for large outputs; the default works too
}

std::ptrdiff_t child_process::read(void* buffer, std::size_t bytes, std::chrono::milliseconds timeout)
{
    pollfd p{m_read_fd, POLLIN, 0};
    for (;;) {
        // An interrupted poll restarts with the whole timeout again.
        const int r = ::poll(&p, 1, int(timeout.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fail("poll");
        if (r == 0)
            return -1;
        break;
    }
    for (;;) {
        // poll also returns on hang-up, in which case this read gives 0.
        const ssize_t n = ::read(m_read_fd, buffer, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("read");
        return n;
    }
}

child_limits child_process::current_limits() const
{
    const auto soft = [this](__rlimit_resource resource) -> std::uint64_t {
        rlimit r{};
        if (m_pid <= 0 || ::prlimit(m_pid, resource, nullptr, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
            return 0;
        return r.rlim_cur;
    };
    return {soft(RLIMIT_AS), static_cast<std::uint32_t>(std::min<std::uint64_t>(soft(RLIMIT_CPU), UINT32_MAX))};
}

std::optional<child_times> child_process::times() const
{
    if (m_pid <= 0)
        return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/schedstat");
    double running_ns = 0, waiting_ns = 0;
    if (!(in >> running_ns >> waiting_ns))
        return std::nullopt;
    return child_times{running_ns * 1e-9, waiting_ns * 1e-9};
}

void child_process::kill()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

child_exit child_process::wait()
{
    if (m_pid <= 0)
        return {};
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    // Cleared once reaped, so kill and the destructor never signal a pid that may have been
    // reused.
    m_pid = -1;
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

} // namespace os
