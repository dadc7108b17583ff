// The thumbnail scan: which items are stale, and a library whose tree holds links back to
// its ancestors, a link cycle, a name that is not UTF-8 and a folder nobody may read.

#include "app/library/library_scan.h"

#include "app/library/library_test_support.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace bfs = boost::filesystem;
using library_test::temp_folder_t;
using library_test::write_bytes;

// A temporary tree with a Thumbnails folder and UserLibrary/Environments, plus a scan that writes
// .jpg thumbnails and collects its messages in log.
struct scan_fixture_t {
    temp_folder_t t;
    bfs::path thumb = (t / "Thumbnails").string();
    bfs::path root = (t / "UserLibrary").string();
    bfs::path kind = root / "Environments";
    std::vector<std::string> log;
    // Declared after log because members are set up in order, so the lambda the scan keeps refers
    // to a log that already exists.
    app::library_scan_t scan{thumb, ".jpg", [this](const std::string& line) { log.push_back(line); }};

    app::library_folder_table_t table() const
    {
        // One kind, "env", whose items are .hdr, .png and .jpg files under the Environments folder
        // of root.
        return {{"env", app::library_folder_t{{".hdr", ".png", ".jpg"}, kind, root}}};
    }
    bfs::path thumbnail_of(const bfs::path& item) const
    {
        // Mirrors the item's path relative to root's parent, so the root's own name is part of it.
        // For example, UserLibrary/Environments/a.hdr maps to
        // Thumbnails/UserLibrary/Environments/a.jpg.
        bfs::path t = thumb / item.lexically_relative(root.parent_path());
        return t.replace_extension(".jpg");
    }
};

bool has_job(const app::thumbnail_job_list_t& jobs, const bfs::path& item)
{
    for (const auto& job : jobs)
        if (job.first == item)
            return true;
    return false;
}

void set_age(const bfs::path& file, int seconds_ago)
{
    bfs::last_write_time(file, std::time(nullptr) - seconds_ago);
}

// An item needs a job when its thumbnail is missing or older than the item. The extension matches
// regardless of case (CAPITALS.PNG), and an unlisted one (.txt) never yields a job.
TEST(LibraryScan, StaleItemsByThumbnailAgeAndExtension)
{
    struct case_t {
        const char* name;
        int item_age;      // seconds ago
        int thumbnail_age; // seconds ago; -1: no thumbnail
        bool job;
    } cases[] = {
        {"missing.hdr", 10, -1, true},
        {"older_thumbnail.hdr", 10, 100, true},
        {"fresh.hdr", 100, 10, false},
        {"CAPITALS.PNG", 10, -1, true},
        {"notes.txt", 10, -1, false},
    };
    scan_fixture_t f;
    for (const auto& c : cases) {
        const bfs::path item = f.kind / c.name;
        write_bytes(item.string(), "x");
        set_age(item, c.item_age);
        if (c.thumbnail_age >= 0) {
            write_bytes(f.thumbnail_of(item).string(), "jpeg");
            set_age(f.thumbnail_of(item), c.thumbnail_age);
        }
    }
    const auto jobs = f.scan.scan(f.table());
    for (const auto& c : cases)
        EXPECT_EQ(has_job(jobs, f.kind / c.name), c.job) << c.name;
    // Every job pairs its item with the mirrored thumbnail path.
    for (const auto& [item, thumbnail] : jobs)
        EXPECT_EQ(thumbnail, f.thumbnail_of(item));
    EXPECT_TRUE(f.log.empty());
}

TEST(LibraryScan, StaleFoldersGetTheirThumbnailFolderAndAreNoJobs)
{
    scan_fixture_t f;
    bfs::create_directories(f.kind / "Sky");
    write_bytes((f.kind / "Sky/a.hdr").string(), "x");
    // Only the file becomes a job, while its folder's thumbnail folder is created by the scan
    // itself.
    const auto jobs = f.scan.scan(f.table());
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].first, f.kind / "Sky/a.hdr");
    EXPECT_TRUE(bfs::is_directory(f.thumb / "UserLibrary/Environments/Sky"));
}

TEST(LibraryScan, LinksCyclesBadNamesAndLockedFoldersAreSkippedOnce)
{
    scan_fixture_t f;
    write_bytes((f.kind / "good.hdr").string(), "x");
    write_bytes((f.kind / "sub/deep.hdr").string(), "x");
    // sub/up links back to the root, and a and b link to each other, so a walk that followed links
    // blindly would revisit or never end.
    bfs::create_directory_symlink(f.root, f.kind / "sub/up");          // back to an ancestor
    bfs::create_symlink(f.kind / "b", f.kind / "a");                   // a → b → a
    bfs::create_symlink(f.kind / "a", f.kind / "b");
    // The \xff byte makes this file name invalid UTF-8.
    write_bytes((f.kind / std::string("bad\xff name.hdr")).string(), "x");
    write_bytes((f.kind / "locked/hidden.hdr").string(), "x");
    ::chmod((f.kind / "locked").c_str(), 0);
    // Root can read the locked folder anyway, so the checks on it run only for other users.
    const bool root_user = ::geteuid() == 0;

    const auto jobs = f.scan.scan(f.table());
    ::chmod((f.kind / "locked").c_str(), 0755);

    EXPECT_TRUE(has_job(jobs, f.kind / "good.hdr"));
    EXPECT_TRUE(has_job(jobs, f.kind / "sub/deep.hdr"));
    int walked_twice = 0;
    for (const auto& [item, thumbnail] : jobs) {
        EXPECT_EQ(item.string().find("/up/"), std::string::npos) << "walked through the link to an ancestor: " << item;
        // deep.hdr must be found exactly once, although the link to the root reaches it a second
        // time.
        walked_twice += item.filename() == "deep.hdr";
    }
    EXPECT_EQ(walked_twice, 1);
    EXPECT_FALSE(has_job(jobs, f.kind / std::string("bad\xff name.hdr")));

    auto logged = [&](const std::string& part) {
        for (const auto& line : f.log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    };
    // Each skipped place must leave a message: the cycle through a, the non-UTF-8 name and, for
    // non-root users, the locked folder.
    EXPECT_TRUE(logged("/a:")) << "the link cycle is reported";
    EXPECT_TRUE(logged("not UTF-8"));
    if (!root_user) {
        EXPECT_TRUE(logged("locked")) << "the folder that cannot be read is reported";
        EXPECT_FALSE(has_job(jobs, f.kind / "locked/hidden.hdr"));
    }
}

TEST(LibraryScan, AKindFolderThatIsALinkCycleEndsTheScanWithAMessage)
{
    scan_fixture_t f;
    bfs::create_directories(f.root);
    // The kind folder itself is one side of a link cycle, so the scan finds no jobs and writes
    // exactly one message, naming Environments.
    bfs::create_symlink(f.root / "Other", f.kind);
    bfs::create_symlink(f.kind, f.root / "Other");
    const auto jobs = f.scan.scan(f.table());
    EXPECT_TRUE(jobs.empty());
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_NE(f.log[0].find("Environments"), std::string::npos) << f.log[0];
}

TEST(LibraryScan, ALinkedFolderKeepsItsThumbnailsInsideTheThumbnailFolder)
{
    scan_fixture_t f;
    const bfs::path elsewhere = (f.t / "elsewhere").string();
    write_bytes((elsewhere / "x.hdr").string(), "x");
    // The linked folder holds its own x.jpg, yet the thumbnail path follows the link's place under
    // Environments into the thumbnail folder, not the target folder.
    write_bytes((elsewhere / "x.jpg").string(), "a picture of its own");
    bfs::create_directories(f.kind);
    bfs::create_directory_symlink(elsewhere, f.kind / "linked");

    const auto jobs = f.scan.scan(f.table());
    ASSERT_TRUE(has_job(jobs, f.kind / "linked/x.hdr"));
    for (const auto& [item, thumbnail] : jobs) {
        if (item.filename() == "x.hdr") {
            EXPECT_EQ(thumbnail, f.thumb / "UserLibrary/Environments/linked/x.jpg");
        }
    }
}

} // namespace
