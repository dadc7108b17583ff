#include "app/core/log/crash_handler.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/ucontext.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};
constexpr int signal_count = int(std::size(crash_signals));

// Deep enough for any real stack, small enough that a runaway recursion ends quickly.
constexpr std::size_t max_frames = 256;

// Large enough for the unwinder working through a deep stack; the guard of an overflowed
// thread stack is no use to a handler running on it.
constexpr std::size_t alternate_stack_size = 256 * 1024;

// Everything the handler reads is prepared before a crash: file names as C strings, the
// previous actions, the alternate stack.
struct state_t {
    char dump_file[PATH_MAX] = {};
    char info_file[PATH_MAX] = {};
    struct sigaction previous[signal_count] = {};
    bool installed = false;
    void* alternate_stack = nullptr;
};

state_t state;

// 0: no crash yet, 1: a thread is writing the dump, 2: written.
std::atomic<int> dump_state{0};

// --- async-signal-safe helpers: no allocation, no locks, no stdio ---

void write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

void write_text(int fd, const char* text) { write_all(fd, text, std::strlen(text)); }

void write_decimal(int fd, unsigned long value)
{
    char digits[24];
    int i = int(sizeof digits);
    do {
        digits[--i] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    write_all(fd, digits + i, sizeof digits - std::size_t(i));
}

void write_hex(int fd, unsigned long value)
{
    char digits[2 + 16];
    int i = int(sizeof digits);
    do {
        digits[--i] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    digits[--i] = 'x';
    digits[--i] = '0';
    write_all(fd, digits + i, sizeof digits - std::size_t(i));
}

// The instruction the signal interrupted: the faulting one for a fault, the current one for a
// signal sent by another process.
unsigned long interrupted_instruction(void* context)
{
#if defined(__x86_64__)
    return context ? static_cast<unsigned long>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]) : 0;
#else
    return 0;
#endif
}

// "<name>.info": the signal, the interrupted instruction and the faulting address, then the
// module map the report needs to find each frame's file after the process is gone.
void write_info(int signal, const siginfo_t* info, void* context)
{
    const int fd = ::open(state.info_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    write_text(fd, "signal ");
    write_decimal(fd, unsigned(signal));
    write_text(fd, "\npc ");
    write_hex(fd, interrupted_instruction(context));
    write_text(fd, "\naddress ");
    write_hex(fd, info ? reinterpret_cast<unsigned long>(info->si_addr) : 0);
    write_text(fd, "\nsender ");
    write_decimal(fd, info && info->si_code <= 0 ? unsigned(info->si_pid) : 0);
    write_text(fd, "\nmaps\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(maps, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            write_all(fd, buffer, std::size_t(n));
        }
        ::close(maps);
    }
    ::close(fd);
}

void wait_for_dump()
{
    // Another thread crashed at the same moment and is writing: let it finish (bounded, so a
    // writer that died cannot keep this thread alive).
    const timespec step{0, 10'000'000};
    for (int i = 0; i < 500 && dump_state.load() != 2; ++i)
        ::nanosleep(&step, nullptr);
}

void on_crash(int signal, siginfo_t* info, void* context)
{
    int expected = 0;
    if (dump_state.compare_exchange_strong(expected, 1)) {
        boost::stacktrace::safe_dump_to(0, max_frames, state.dump_file);
        write_info(signal, info, context);
        dump_state.store(2);
    }
    else
        wait_for_dump();

    // End the process the way the signal would have: default action, raised again. The signal
    // is blocked while the handler runs, so it arrives as soon as the handler returns (a fault
    // would also recur on its own at the faulting instruction).
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// --- set-up, outside any signal ---

bool copy_path(char (&target)[PATH_MAX], const std::filesystem::path& path)
{
    const std::string text = path.string();
    if (text.size() + 1 > sizeof target)
        return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

std::string dump_stem()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return std::string("crash-") + stamp + "-" + std::to_string(::getpid());
}

bool set_alternate_stack()
{
    if (!state.alternate_stack) {
        void* stack = ::mmap(nullptr, alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack == MAP_FAILED)
            return false;
        state.alternate_stack = stack;
    }
    stack_t stack{};
    stack.ss_sp = state.alternate_stack;
    stack.ss_size = alternate_stack_size;
    return ::sigaltstack(&stack, nullptr) == 0;
}

// The unwinder and the dump's code are reached once outside any signal, so that nothing is
// bound or initialised lazily for the first time inside the handler.
void warm_up_unwinder()
{
    void* frames[8];
    boost::stacktrace::safe_dump_to(0, frames, sizeof frames);
}

} // namespace

bool crash_handler_t::install(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return false;
    const std::string stem = dump_stem();
    state_t next;
    if (!copy_path(next.dump_file, folder / (stem + dump_extension)) || !copy_path(next.info_file, folder / (stem + info_extension)))
        return false;
    if (!set_alternate_stack())
        return false;
    warm_up_unwinder();

    // Block every crash signal while one is handled: a second fault inside the handler then
    // ends the process at once instead of entering the handler again.
    struct sigaction action = {};
    action.sa_sigaction = on_crash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : crash_signals)
        sigaddset(&action.sa_mask, s);

    // File names first, then the handlers: a crash in between writes to the new names.
    std::memcpy(state.dump_file, next.dump_file, sizeof state.dump_file);
    std::memcpy(state.info_file, next.info_file, sizeof state.info_file);
    for (int i = 0; i < signal_count; ++i) {
        struct sigaction previous = {};
        if (::sigaction(crash_signals[i], &action, &previous) != 0) {
            if (state.installed)
                uninstall();
            else
                for (int j = 0; j < i; ++j)
                    ::sigaction(crash_signals[j], &state.previous[j], nullptr);
            return false;
        }
        if (!state.installed)
            state.previous[i] = previous;
    }
    state.installed = true;
    return true;
}

void crash_handler_t::uninstall()
{
    if (!state.installed)
        return;
    for (int i = 0; i < signal_count; ++i)
        ::sigaction(crash_signals[i], &state.previous[i], nullptr);
    state.installed = false;
    state.dump_file[0] = state.info_file[0] = '\0';
}

std::filesystem::path crash_handler_t::dump_path()
{
    return state.dump_file;
}

} // namespace app
