/*
 * Tests replacing a file whole: the new contents, the permissions kept from the replaced file,
 * nothing left beside it on success or failure, and the removal of leftover temporary files of the
 * same name whose writer is gone.
 */
#include "app/core/text/replace_file.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

namespace fs = boost::filesystem;

mode_t mode_of(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; a failed
    // stat leaves the zeroed struct, so the result is 0.
    return st.st_mode & 07777;
}

TEST(ReplaceFile, NewContentsKeepTheReplacedFilesPermissions)
{
    core_test::temp_folder_t t;
    const fs::path file = t / "settings.bin";
    core_test::write_text(file, "old contents, longer than the new");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);

    ASSERT_TRUE(app::replace_file(file, "new"));

    EXPECT_EQ(core_test::read_text(file), "new");
    EXPECT_EQ(mode_of(file), 0600u);
    // A single entry in the folder means no temporary file remains beside the replaced one.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, AMissingFolderFailsWithoutLeavingAnythingAndErrnoSaysWhy)
{
    core_test::temp_folder_t t;
    // Cleared first, so an ENOENT afterwards can only have come from replace_file.
    errno = 0;
    EXPECT_FALSE(app::replace_file(t / "missing" / "settings.bin", "x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(fs::is_empty(t.path()));
}

TEST(ReplaceFile, TemporaryFilesThatAKilledWriterLeftGoAndLiveOnesStay)
{
    core_test::temp_folder_t t;
    const fs::path file = t / "scene.lxp";
    const auto make = [&](const std::string& name, std::time_t age) {
        core_test::write_text(t / name, "cut off");
        fs::last_write_time(t / name, std::time(nullptr) - age);
        return t / name;
    };
    // Only this file may go: it has the temporary pattern for scene.lxp, is a minute old and is
    // unlocked, while each of the others differs in one of these.
    const fs::path stale = make(".scene.lxp.00112233aabbccdd.tmp", 60);
    const fs::path young = make(".scene.lxp.0123456789abcdef.tmp", 0); // its writer may not have locked it yet
    const fs::path live = make(".scene.lxp.fedcba9876543210.tmp", 60);
    const fs::path other = make(".other.lxp.00112233aabbccdd.tmp", 60);
    const fs::path unlike = make("scene.lxp.tmp", 60);
    // A writer still at work holds its file's lock.
    const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(app::replace_file(file, "saved"));
    ::close(held);
    EXPECT_FALSE(fs::exists(stale));
    for (const fs::path& kept : {young, live, other, unlike})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_EQ(core_test::read_text(file), "saved");
}

} // namespace
