/*
 * Linux helpers for finding the executable's folder through the /proc/self/exe link, lowering the
 * calling thread's nice value, and filling buffers from getrandom.
 */
#include "os/process.h"

#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace os {

std::filesystem::path executable_folder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path();
}

void set_current_thread_below_normal()
{
    // On Linux a nice value applies to the calling thread alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // A higher nice value means a lower priority, so adding one drops the thread by one step.
    const int current = ::getpriority(PRIO_PROCESS, tid);
    ::setpriority(PRIO_PROCESS, tid, current + 1);
}

void random_bytes(void* data, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(data);
    // getrandom may return fewer bytes than asked, so the loop advances by each partial result and
    // retries an interrupted call instead of throwing.
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace os
