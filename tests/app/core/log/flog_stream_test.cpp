/*
 * Checks that flog_stream_t appends each write to its log file while another process holds that
 * file open for writing. It also checks that with no path, or with a path in a missing folder, it
 * writes nothing and throws nothing.
 */
#include "app/core/log/flog_stream.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

namespace {

namespace fs = boost::filesystem;

TEST(FlogStream, EachPieceIsAppendedWhileAnotherProcessHoldsTheFileOpen)
{
    core_test::temp_folder_t t;
    const fs::path file = t / "lumivex.log";
    core_test::write_text(file, "header\n");

    // A second process opens the file for writing, says so, and keeps it open until told
    // to stop.
    int ready[2];
    int stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(stop[1]); // the parent's close or exit then ends the wait
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        const char opened = fd >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &opened, 1);
        char c;
        (void)!::read(stop[0], &c, 1);
        ::_exit(0);
    }
    ::close(stop[0]);
    char opened = 0;
    // Waiting for the child's byte ensures the file is already held open before the log writes.
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');

    app::flog_stream_t log;
    log.set_path(file);
    log << "a";
    log << std::string("b");
    log << std::endl;
    // The file is read before the holder is released, so its content shows the writes landed while
    // the file was still open elsewhere.
    const std::string while_held = core_test::read_text(file);

    ::close(stop[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(while_held, "header\nab\n");
}

TEST(FlogStream, WritesNothingWithoutAPathAndNeverFails)
{
    core_test::temp_folder_t t;
    // Working in the empty temp folder shows that a log with no path creates no file, even in the
    // current directory.
    fs::current_path(t.path());
    app::flog_stream_t log;
    log << "lost" << std::endl;
    EXPECT_TRUE(fs::is_empty(t.path()));

    log.set_path(t / "no-such-folder" / "lumivex.log");
    EXPECT_NO_THROW(log << "lost" << std::endl);
    EXPECT_FALSE(fs::exists(t / "no-such-folder"));
}

} // namespace
