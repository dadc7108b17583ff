#include "os/child_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <string>

namespace {

using namespace std::chrono_literals;

// Everything the child writes to descriptor 3, until it closes it.
std::string drain(os::child_process& child)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const auto n = child.read(buffer, sizeof buffer, 10s);
        if (n <= 0)
            break;
        out.append(buffer, std::size_t(n));
    }
    return out;
}

os::child_exit run_shell(const std::string& script, const os::child_limits& limits, std::string& out)
{
    os::child_process child;
    child.start("/bin/sh", {"-c", script}, limits);
    out = drain(child);
    return child.wait();
}

TEST(child_process, output_on_descriptor_three_and_the_exit_code)
{
    std::string out;
    // Standard output goes nowhere: only descriptor 3 reaches us.
    const auto exit = run_shell("echo noise; printf 'stream' >&3; exit 4", {}, out);
    EXPECT_EQ(out, "stream");
    EXPECT_FALSE(exit.signalled);
    EXPECT_EQ(exit.code, 4);
}

TEST(child_process, no_descriptor_of_ours_leaks_into_the_child)
{
    std::string out;
    // The shell's own descriptors and the listing's are 0 to 3 plus the folder it reads.
    run_shell("ls /proc/self/fd >&3", {}, out);
    int count = 0;
    for (char c : out)
        count += c == '\n';
    EXPECT_LE(count, 5) << out;
}

TEST(child_process, limits_end_a_runaway_child)
{
    std::string out;
    const auto spin = run_shell("while :; do :; done", {0, 1}, out);
    EXPECT_TRUE(spin.signalled);
    EXPECT_EQ(spin.code, SIGXCPU);

    // 64 MiB of address space: the shell cannot build a 200 MB string.
    const auto grow = run_shell("x=$(head -c 200000000 /dev/zero | tr '\\0' a); printf done >&3", {64ull << 20, 0}, out);
    EXPECT_NE(out, "done");
    EXPECT_TRUE(grow.signalled || grow.code != 0);
}

TEST(child_process, kill_ends_a_child_that_never_writes)
{
    os::child_process child;
    child.start("/bin/sleep", {"100"}, {});
    char b;
    EXPECT_EQ(child.read(&b, 1, 50ms), -1) << "nothing came in time";
    child.kill();
    const auto exit = child.wait();
    EXPECT_TRUE(exit.signalled);
    EXPECT_EQ(exit.code, SIGKILL);
}

TEST(child_process, the_child_dies_with_the_process_that_started_it)
{
    // A process that starts a child and is killed before it could end it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        auto* child = new os::child_process; // never destroyed: the process dies first
        child->start("/bin/sh", {"-c", "echo $$ >&3; exec sleep 100"}, {});
        char pid[32] = {};
        child->read(pid, sizeof pid - 1, 10s);
        (void)!::write(fds[1], pid, std::strlen(pid));
        ::kill(::getpid(), SIGKILL);
    }
    ::close(fds[1]);
    char text[32] = {};
    ASSERT_GT(::read(fds[0], text, sizeof text - 1), 0);
    ::close(fds[0]);
    ::waitpid(parent, nullptr, 0);
    const pid_t child = std::atoi(text);
    ASSERT_GT(child, 0);
    // Gone, or a zombie for init to collect.
    const auto gone = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!gone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(gone()) << "the child outlived the program";
    if (!gone())
        ::kill(child, SIGKILL);
}

TEST(child_process, the_child_may_raise_its_soft_limits_up_to_the_ceilings)
{
    // Soft limits as given, hard ones at the ceilings; the child raises its own to the top.
    std::string out;
    run_shell("echo $(ulimit -St) $(ulimit -Ht) $(ulimit -Sv) $(ulimit -Hv) >&3", {256ull << 20, 5, 512ull << 20, 20}, out);
    EXPECT_EQ(out, "5 21 262144 524288\n");
    run_shell("ulimit -St 21 && ulimit -Sv 524288 && echo raised >&3", {256ull << 20, 5, 512ull << 20, 20}, out);
    EXPECT_EQ(out, "raised\n");
    // Without ceilings the limits are fixed (the processor's kill a second later).
    run_shell("echo $(ulimit -St) $(ulimit -Ht) >&3", {0, 5}, out);
    EXPECT_EQ(out, "5 6\n");

    // The program sees what the child set.
    os::child_process child;
    child.start("/bin/sh", {"-c", "ulimit -St 9; echo >&3; exec sleep 100"}, {256ull << 20, 5, 512ull << 20, 20});
    char b[4];
    ASSERT_GT(child.read(b, sizeof b, 10s), 0);
    EXPECT_EQ(child.current_limits().cpu_seconds, 9u);
    EXPECT_EQ(child.current_limits().address_space_bytes, 256ull << 20);
    // A sleeping child spends its time neither on a processor nor waiting for one.
    std::this_thread::sleep_for(300ms);
    const auto times = child.times();
    ASSERT_TRUE(times);
    EXPECT_LT(times->running_seconds + times->waiting_seconds, 0.25);
    child.kill();
    child.wait();
    EXPECT_EQ(child.current_limits().cpu_seconds, 0u) << "nothing once it has ended";
    EXPECT_FALSE(child.times());
}

TEST(child_process, a_missing_program_is_an_error_at_start)
{
    os::child_process child;
    EXPECT_THROW(child.start("/nonexistent/program", {}, {}), std::system_error);
}

} // namespace
