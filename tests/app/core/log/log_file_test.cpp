/*
 * Checks limit_log_file, which deletes a log larger than 4 MiB and returns false when such a file
 * cannot be removed. Also checks the header written at the top of a log and the text form of
 * packed version numbers.
 */
#include "app/core/log/log_file.h"

#include "app/core/core_test_support.h"

#include <sstream>

namespace {

using core_test::fs::path;

TEST(log_file, size_limit_removes_only_files_past_four_mebibytes)
{
    core_test::temp_folder_t t;
    const struct {
        std::uintmax_t size;
        bool stays;
    } cases[] = {{0, true}, {4194304, true}, {4194305, false}, {5000000, false}};
    for (const auto& c : cases) {
        const path file = t / "lumivex.log";
        {
            std::ofstream out(file.string(), std::ios::binary);
        }
        core_test::fs::resize_file(file, c.size);
        EXPECT_TRUE(app::limit_log_file(file)) << c.size;
        EXPECT_EQ(core_test::fs::exists(file), c.stays) << c.size;
    }
    EXPECT_TRUE(app::limit_log_file(t / "missing.log"));
}

TEST(log_file, an_oversized_file_that_cannot_go_is_reported_and_kept)
{
    // Root ignores the folder's read-only permissions, so the failure could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root removes files from read-only folders";
    core_test::temp_folder_t t;
    const path folder = t / "locked";
    core_test::fs::create_directories(folder);
    const path file = folder / "lumivex.log";
    {
        std::ofstream out(file.string(), std::ios::binary);
    }
    core_test::fs::resize_file(file, 4194305);
    // Without write permission on the folder, the file cannot be unlinked. Permissions are
    // restored before the check so the temp folder can be cleaned up.
    core_test::fs::permissions(folder, core_test::fs::owner_read | core_test::fs::owner_exe);
    EXPECT_FALSE(app::limit_log_file(file));
    core_test::fs::permissions(folder, core_test::fs::owner_all);
    EXPECT_TRUE(core_test::fs::exists(file));
}

TEST(log_file, header_layout)
{
    std::ostringstream out;
    const std::time_t when = 86400 * 365;
    app::write_log_header(out, app::version_text(0x00040D00), when, "/opt/lumivex/res", "/home/u/Lumivex");
    char expected_time[64];
    ctime_r(&when, expected_time);
    EXPECT_EQ(out.str(), std::string("\nLumivex Version: 4.13.0\nCurrent time: ") + expected_time +
                             "\nRES: /opt/lumivex/res\nDOC: /home/u/Lumivex\n");
}

TEST(log_file, version_text_of_packed_versions)
{
    // The packed bytes read as major, minor and patch: 0x04, 0x0D (13) and 0x00 give 4.13.0.
    EXPECT_EQ(app::version_text(0x00040D00), "4.13.0");
    EXPECT_EQ(app::version_text(0x000A0002), "10.0.2");
}

} // namespace
