// Copying environment and background images from a folder into a library folder.

#include "app/core/materials/folder_copy_job.h"

#include "app/core/asset_test_support.h"

namespace {

namespace fs = boost::filesystem;
using asset_test::recording_dialog_t;

// In this fixture, sources() writes each named file under source with the text "image <name>", so
// every copy can be traced to its origin. boxes records the message boxes shown, and dialog
// records the progress reports.
class FolderCopy : public ::testing::Test {
protected:
    std::set<fs::path> sources(const std::vector<std::string>& names)
    {
        std::set<fs::path> files;
        for (const auto& name : names) {
            core_test::write_text(source / name, "image " + name);
            files.insert(source / name);
        }
        return files;
    }

    core_test::temp_folder_t t;
    fs::path source = t / "in";
    fs::path destination = t / "library" / "Environments";
    core_test::message_boxes_t boxes;
    recording_dialog_t dialog;
};

TEST_F(FolderCopy, KeepsSubFoldersAndNeverWritesOverAFile)
{
    const auto files = sources({"a/x.hdr", "b/x.hdr", "sky.hdr"});
    // sky.hdr already exists at the destination. It must keep its contents, and the incoming copy
    // must take the name sky-1.hdr.
    core_test::write_text(destination / "sky.hdr", "already there");
    const auto failed = app::copy_files_job(files, source, destination, dialog);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(asset_test::files_below(destination), (std::vector<std::string>{"a/x.hdr", "b/x.hdr", "sky-1.hdr", "sky.hdr"}));
    EXPECT_EQ(core_test::read_text(destination / "a/x.hdr"), "image a/x.hdr");
    EXPECT_EQ(core_test::read_text(destination / "b/x.hdr"), "image b/x.hdr");
    EXPECT_EQ(core_test::read_text(destination / "sky.hdr"), "already there");
    EXPECT_EQ(core_test::read_text(destination / "sky-1.hdr"), "image sky.hdr");
    using report = std::pair<std::int64_t, std::string>;
    // Progress reports the index and file name of each file, then the file count with "Done". The
    // order follows the sorted std::set of source paths.
    EXPECT_EQ(dialog.reports, (std::vector<report>{{0, "x.hdr"}, {1, "x.hdr"}, {2, "sky.hdr"}, {3, "Done"}}));
}

TEST_F(FolderCopy, AFailedCopyIsReportedAndTheOthersStillCopied)
{
    auto files = sources({"a.hdr", "c.hdr"});
    fs::create_directories(source);
    // Copying through this link fails because its target is missing, while a.hdr and c.hdr must
    // still be copied.
    fs::create_symlink(source / "missing.hdr", source / "b.hdr"); // a dangling link
    files.insert(source / "b.hdr");
    const auto failed = app::copy_files_job(files, source, destination, dialog);
    EXPECT_EQ(failed, std::vector<fs::path>{source / "b.hdr"});
    EXPECT_EQ(asset_test::files_below(destination), (std::vector<std::string>{"a.hdr", "c.hdr"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].first.Find((source / "b.hdr").string()), wxNOT_FOUND) << boxes.shown[0].first;
    EXPECT_EQ(boxes.shown[0].second, "Error");
    // The final report carries the file count, three, together with "Failed" in place of "Done".
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(3), std::string("Failed")));
}

TEST_F(FolderCopy, ACancelKeepsWhatWasCopied)
{
    const auto files = sources({"1.hdr", "2.hdr", "3.hdr"});
    // Cancelling at the report with value 1 stops before the second file, so only 1.hdr is copied.
    dialog.cancel_when = [](std::int64_t value, const std::string&) { return value == 1; };
    app::copy_files_job(files, source, destination, dialog);
    EXPECT_EQ(asset_test::files_below(destination), std::vector<std::string>{"1.hdr"});
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(3), std::string("Cancelled")));
}

} // namespace
