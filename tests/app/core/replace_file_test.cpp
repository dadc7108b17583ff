/*
 * Tests app::replace_file. Writing new contents over a file must keep its permission bits and
 * leave no other file in the folder. A target in a missing folder must make it return false and
 * leave the folder empty. mode_of reads the permission bits via stat.
 */
#include "app/core/replace_file.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = boost::filesystem;

mode_t mode_of(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The mask keeps permission, setuid, setgid and sticky bits and drops the file type. A failed
    // stat leaves the zeroed struct, so the result is 0.
    return st.st_mode & 07777;
}

TEST(ReplaceFile, NewContentsKeepTheReplacedFilesPermissions)
{
    core_test::temp_folder_t t;
    const fs::path file = t / "settings.bin";
    // Longer old contents check that nothing of them remains after the shorter write.
    core_test::write_text(file, "old contents, longer than the new");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);

    ASSERT_TRUE(app::replace_file(file, "new"));

    EXPECT_EQ(core_test::read_text(file), "new");
    EXPECT_EQ(mode_of(file), 0600u);
    // One entry in the folder means no temporary file was left beside the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, AMissingFolderFailsWithoutLeavingAnything)
{
    core_test::temp_folder_t t;
    EXPECT_FALSE(app::replace_file(t / "missing" / "settings.bin", "x"));
    EXPECT_TRUE(fs::is_empty(t.path()));
}

} // namespace
