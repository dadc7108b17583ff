/*
 * Tests the resource lookup: a name is first tried as given, relative to the working folder, then
 * under each listed folder in turn, and an empty wxString means nothing was found. The fixture
 * builds a fresh tree under the system temporary folder and makes its "cwd" subfolder the working
 * folder, so the plain-path case can be set up with relative paths.
 */
#include "app/core/text/find_resource_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class FindResourceFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart, and removing first clears a tree that an
        // aborted run left behind.
        root = fs::temp_directory_path() / ("lumivex_find_resource_" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* folder : {"cwd", "first/icons", "second/icons"})
            fs::create_directories(root / folder);
        old_cwd = fs::current_path();
        fs::current_path(root / "cwd");
    }
    void TearDown() override
    {
        // The working folder is restored before the tree is removed, so later tests do not run
        // inside a deleted folder.
        fs::current_path(old_cwd);
        fs::remove_all(root);
    }
    void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    wxString folder(const char* name) const { return wxString::FromUTF8((root / name).string()); }

    fs::path root, old_cwd;
};

TEST_F(FindResourceFileTest, PlainPathFirstThenFoldersInOrder)
{
    const std::vector<wxString> folders{folder("first"), folder("second")};
    EXPECT_EQ(app::find_resource_file("icons/a.png", folders), wxString());

    touch(root / "second/icons/a.png");
    EXPECT_EQ(app::find_resource_file("icons/a.png", folders),
              wxString::FromUTF8((root / "second/icons/a.png").string()));

    touch(root / "first/icons/a.png");
    EXPECT_EQ(app::find_resource_file("icons/a.png", folders),
              wxString::FromUTF8((root / "first/icons/a.png").string()));

    fs::create_directories("icons");
    touch("icons/a.png");
    // Found relative to the working folder, the name comes back exactly as given and is not made
    // absolute.
    EXPECT_EQ(app::find_resource_file("icons/a.png", folders), wxString("icons/a.png"));
}

TEST_F(FindResourceFileTest, FoldersAreNotSearchedForAbsoluteOrEmptyNamesOrFolders)
{
    touch(root / "first/b.png");
    const std::vector<wxString> folders{folder("first")};
    // An absolute name that does not exist names nothing else.
    EXPECT_EQ(app::find_resource_file(wxString::FromUTF8((root / "missing/b.png").string()), folders), wxString());
    EXPECT_EQ(app::find_resource_file("", folders), wxString());
    // A folder is not a file.
    EXPECT_EQ(app::find_resource_file("icons", {folder("second")}), wxString());
    EXPECT_EQ(app::find_resource_file("b.png", {}), wxString());
}

} // namespace
