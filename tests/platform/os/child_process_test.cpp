#include "os/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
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

TEST(child_process, a_missing_program_is_an_error_at_start)
{
    os::child_process child;
    EXPECT_THROW(child.start("/nonexistent/program", {}, {}), std::system_error);
}

} // namespace
