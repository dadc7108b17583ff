// A host that returns from main without releasing the device it got from the loader
// (the GUI program's exit path) exits normally with its output delivered, for both builds;
// so does a host that releases the device, which unloads the build and its libraries while
// the host links no threading library of its own.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct outcome_t {
    int status = -1;
    std::string out;
};

// Runs the child with stdout and stderr into a pipe (so that its stdout is fully buffered).
outcome_t run_child(const std::string& arguments)
{
    const std::string command = std::string("'") + EXIT_CHILD + "' '" + LUMIVEX_BIN_DIR + "' " + arguments + " 2>&1";
    outcome_t r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer;
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        r.out.append(buffer.data(), n);
    r.status = pclose(pipe);
    return r;
}

std::string last_line(const std::string& text)
{
    std::string s = text;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    const auto cut = s.rfind('\n');
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

class ExitWithoutRelease : public ::testing::TestWithParam<const char*> {};

TEST_P(ExitWithoutRelease, ExitsNormallyWithItsLastLinePrinted)
{
    const outcome_t r = run_child(GetParam());
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0)
                                     << "\n" << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_EQ(last_line(r.out), "rendered a pass, leaving without release_device") << r.out;
}

// Level 10 loads the SSE2 build, level 11 the AVX build.
INSTANTIATE_TEST_SUITE_P(Builds, ExitWithoutRelease, ::testing::Values("10", "11"));

class ExitAfterRelease : public ::testing::TestWithParam<const char*> {};

// The render core's worker threads run code of the threading library; unloading it under
// them crashes the host, at the release or at its exit.
TEST_P(ExitAfterRelease, UnloadsTheBuildAndExitsNormally)
{
    const outcome_t r = run_child(std::string(GetParam()) + " release");
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0)
                                     << "\n" << r.out;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
    EXPECT_EQ(last_line(r.out), "rendered a pass, released the device, the build is unloaded") << r.out;
}

INSTANTIATE_TEST_SUITE_P(Builds, ExitAfterRelease, ::testing::Values("10", "11"));

} // namespace
