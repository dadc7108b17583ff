// The crash handler in a real crashing process (tests/app/core/log/helpers/crash_child.cpp, run
// as a child), and the reports the next start makes of its dumps.

#include "app/core/application/crash_report.h"
#include "app/core/log/crash_handler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path child_program = fs::path(LUMIVEX_BIN_DIR) / "crash_child";
const fs::path child_source = fs::path(LUMIVEX_SOURCE_DIR) / "tests/app/core/log/helpers/crash_child.cpp";

// The line of the child's source marked "crash line: <mode>".
int crash_line(const std::string& mode)
{
    std::ifstream in(child_source);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find("crash line: " + mode) != std::string::npos)
            return n;
    return -1;
}

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> files_with_extension(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == extension)
            out.push_back(e.path());
    return out;
}

// Waits (at most 5 s) until the child sleeps in pause(), so that the signal finds it at the
// marked line and not still returning from printing "ready".
void wait_until_paused(pid_t pid)
{
    const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(file);
        long number = -1;
        if (in >> number && number == SYS_pause)
            return;
        usleep(10'000);
    }
}

class crash_handler_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("lumivex_crash_" + std::to_string(std::random_device{}())) / "tmp" / "crashpad";
    }
    void TearDown() override { fs::remove_all(folder.parent_path().parent_path()); }

    // Runs the child in `mode`; for "wait" sends it `signal` once it is ready. Returns the
    // wait status.
    int run_child(const std::string& mode, int signal = 0)
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = child_program.string(), dump_folder = folder.string(), how = mode;
        char* argv[] = {program.data(), dump_folder.data(), how.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (signal != 0) {
            char ready[6] = {};
            EXPECT_EQ(read(out[0], ready, 5), 5);
            EXPECT_STREQ(ready, "ready");
            wait_until_paused(pid);
            kill(pid, signal);
        }
        close(out[0]);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return status;
    }

    fs::path folder;
};

struct crash_case_t {
    const char* mode;
    int sent;     // signal sent from outside, 0 when the child crashes by itself
    int expected; // the signal the child dies of
    const char* function; // a function the report must name
    bool exact_line;      // whether the report must point at the marked line
};

TEST_F(crash_handler_test, a_crash_leaves_a_dump_and_the_next_start_a_report_with_sources)
{
    const crash_case_t cases[] = {
        {"fault", 0, SIGSEGV, "write_through_null", true},
        {"abort", 0, SIGABRT, "main", true},
        {"overflow", 0, SIGSEGV, "recurse", false}, // needs the alternate stack
        {"wait", SIGSEGV, SIGSEGV, "main", true},   // kill -SEGV from outside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(folder);
        const int status = run_child(c.mode, c.sent);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended normally, status " << status;
        EXPECT_EQ(WTERMSIG(status), c.expected) << "the handler ends the process by the signal itself";

        const auto dumps = files_with_extension(folder, ".dump");
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_GT(fs::file_size(dumps[0]), 0u);
        EXPECT_TRUE(fs::exists(fs::path(dumps[0]).replace_extension(".info")));

        const auto reports = app::write_crash_reports(folder, app::make_crash_annotations());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], fs::path(dumps[0]).replace_extension(".txt"));
        EXPECT_FALSE(fs::exists(dumps[0])) << "a converted dump is removed";
        EXPECT_FALSE(fs::exists(fs::path(dumps[0]).replace_extension(".info")));
        const std::string report = read_file(reports[0]);
        SCOPED_TRACE(report);
        EXPECT_NE(report.find("signal: " + std::to_string(c.expected) + " (SIG"), std::string::npos);
        EXPECT_NE(report.find("  product: Lumivex\n"), std::string::npos);
        EXPECT_NE(report.find("  version: 4.13.0\n"), std::string::npos);
        EXPECT_NE(report.find(std::string(c.function)), std::string::npos);
        const std::string source_line = c.exact_line ? "crash_child.cpp:" + std::to_string(crash_line(c.mode)) : "crash_child.cpp:";
        EXPECT_NE(report.find(source_line), std::string::npos) << source_line;
        if (c.sent) {
            EXPECT_NE(report.find("sent by process: " + std::to_string(getpid())), std::string::npos);
        }
    }
}

TEST_F(crash_handler_test, the_first_frame_is_the_faulting_function_not_the_handler)
{
    const int status = run_child("fault");
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto dumps = files_with_extension(folder, ".dump");
    ASSERT_EQ(dumps.size(), 1u);
    const std::string report = app::format_crash_report(dumps[0], app::make_crash_annotations());
    const auto stack = report.find("stack of the crashing thread:\n");
    ASSERT_NE(stack, std::string::npos) << report;
    const std::string first = report.substr(stack + 30, report.find('\n', stack + 30) - stack - 30);
    EXPECT_NE(first.find(" 0# "), std::string::npos) << first;
    EXPECT_NE(first.find("write_through_null"), std::string::npos) << first;
    EXPECT_NE(first.find("crash_child.cpp:" + std::to_string(crash_line("fault"))), std::string::npos) << first;
    EXPECT_NE(report.find("address: 0x0\n"), std::string::npos) << "the null write's address";
}

// As in the program: the next start of the crashed program itself writes the report, finding
// the frames of its own code in its own, freshly loaded, image.
TEST_F(crash_handler_test, the_next_start_of_the_crashed_program_writes_the_report)
{
    const int crashed = run_child("fault");
    ASSERT_TRUE(WIFSIGNALED(crashed));
    const int reported = run_child("report");
    ASSERT_TRUE(WIFEXITED(reported));
    ASSERT_EQ(WEXITSTATUS(reported), 0) << "one report written";
    const auto reports = files_with_extension(folder, ".txt");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(files_with_extension(folder, ".dump").empty());
    const std::string report = read_file(reports[0]);
    EXPECT_NE(report.find(" 0# (anonymous namespace)::write_through_null() at "), std::string::npos) << report;
    EXPECT_NE(report.find("tests/app/core/log/helpers/crash_child.cpp:" + std::to_string(crash_line("fault"))), std::string::npos)
        << "a clean source path with the faulting line\n" << report;
    EXPECT_NE(report.find(" 1# main at "), std::string::npos) << report;
}

TEST_F(crash_handler_test, a_folder_that_cannot_be_made_fails_the_install)
{
    fs::create_directories(folder.parent_path());
    std::ofstream(folder.parent_path() / "file") << "x";
    EXPECT_FALSE(app::crash_handler_t::install(folder.parent_path() / "file" / "crashpad"));
    EXPECT_TRUE(app::crash_handler_t::dump_path().empty()) << "nothing installed";

    ASSERT_TRUE(app::crash_handler_t::install(folder));
    EXPECT_EQ(app::crash_handler_t::dump_path().parent_path(), folder);
    EXPECT_EQ(app::crash_handler_t::dump_path().extension(), ".dump");
    app::crash_handler_t::uninstall();
    EXPECT_TRUE(app::crash_handler_t::dump_path().empty());
}

// Left-overs of a crash in the middle of writing: a cut dump without its info file still
// gives a report, and files that are not dumps are left alone.
TEST_F(crash_handler_test, damaged_dumps_still_give_reports)
{
    fs::create_directories(folder);
    std::ofstream(folder / "crash-1.dump", std::ios::binary) << std::string("\x10\x20\x30", 3);
    std::ofstream(folder / "crash-2.dump", std::ios::binary) << "";
    std::ofstream(folder / "notes.txt") << "keep";
    const auto reports = app::write_crash_reports(folder, app::make_crash_annotations());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].filename(), "crash-1.txt");
    EXPECT_EQ(reports[1].filename(), "crash-2.txt");
    EXPECT_NE(read_file(reports[1]).find("(no frames were saved)"), std::string::npos);
    EXPECT_EQ(read_file(folder / "notes.txt"), "keep");
    EXPECT_TRUE(app::write_crash_reports(folder / "missing", {}).empty());
}

} // namespace
