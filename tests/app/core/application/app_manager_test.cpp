/*
 * Tests how the manager builds its library folders on top of the application folders. The fixture
 * runs init_app_folders on a temporary tree with an installed-layout marker, so both libraries lie
 * below the temporary home, and message_boxes_t collects the boxes the manager shows.
 * init_library_folders then makes one folder per kind in each library and records the extensions
 * each kind accepts. A failure is reported in a box and by returning false.
 */
#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace key = app::path_key;
using core_test::temp_folder_t;

class LibraryFolders : public ::testing::Test {
protected:
    // The icons marker must exist before init_app_folders runs, or no layout is found and it
    // throws.
    LibraryFolders()
    {
        fs::create_directories(t / "install/icons");
        manager.folders.init_app_folders(core_test::inputs_in(t, t / "install"));
    }

    temp_folder_t t;
    app::app_manager_t manager{nullptr};
    core_test::message_boxes_t boxes;
};

// Four kinds times two libraries make eight entries in the multimap, two per kind. Environments
// and backgrounds share the nine image extensions, while materials and assets each take their
// single file extension. Every entry's folder is its root joined with the kind's folder name.
TEST_F(LibraryFolders, EightFoldersWithTheirKindsExtensionsAreMade)
{
    ASSERT_TRUE(manager.init_library_folders());
    EXPECT_TRUE(boxes.shown.empty());

    const std::set<fs::path> images = {".hdr", ".exr", ".tga", ".bmp", ".jpg", ".jpeg", ".tif", ".tiff", ".png"};
    EXPECT_EQ(manager.kind_extensions.at(key::env), images);
    EXPECT_EQ(manager.kind_extensions.at(key::bkg), images);
    EXPECT_EQ(manager.kind_extensions.at(key::mat), std::set<fs::path>{".lxm"});
    EXPECT_EQ(manager.kind_extensions.at(key::ast), std::set<fs::path>{".lxa"});

    const fs::path docs = t / "home/Lumivex";
    struct expected_t {
        plexo::ustring kind;
        const char* folder;
    };
    const std::vector<expected_t> expected = {
        {key::env, "Environments"}, {key::bkg, "Backgrounds"}, {key::mat, "Materials"}, {key::ast, "Assets"}};
    ASSERT_EQ(manager.library_folders.size(), 8u);
    for (const expected_t& e : expected) {
        SCOPED_TRACE(e.folder);
        // equal_range gives the two entries of one kind, and their roots must be exactly the
        // standard and the user library.
        const auto [first, last] = manager.library_folders.equal_range(e.kind);
        ASSERT_EQ(std::distance(first, last), 2);
        std::set<fs::path> roots;
        for (auto it = first; it != last; ++it) {
            const app::library_folder_t& entry = it->second;
            EXPECT_EQ(entry.folder, entry.root / e.folder);
            EXPECT_TRUE(fs::is_directory(entry.folder));
            EXPECT_EQ(entry.extensions, manager.kind_extensions.at(e.kind));
            roots.insert(entry.root);
        }
        EXPECT_EQ(roots, (std::set<fs::path>{docs / "StandardLibrary", docs / "UserLibrary"}));
    }
}

// A regular file where the user library's Materials folder belongs makes creation fail: one error
// box names that path and the call returns false. The standard library's Assets folder still
// exists, so the standard library is handled before the user library.
TEST_F(LibraryFolders, AFolderThatCannotBeMadeIsReported)
{
    const fs::path blocked = manager.get_path(key::usr_lib) / "Materials";
    core_test::write_text(blocked, "a file where the folder belongs");

    EXPECT_FALSE(manager.init_library_folders());

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Error!");
    EXPECT_EQ(boxes.shown[0].second, "Cannot create directory: " + wxString::FromUTF8(blocked.string()));
    EXPECT_TRUE(fs::is_directory(manager.get_path(key::std_lib) / "Assets")) << "the standard library comes first";
}

// The thumbnail keeps the library's folder name below the user data's Thumbnails folder, followed
// by the item's path inside the library.
TEST_F(LibraryFolders, ThumbnailPathOfAStandardLibraryMaterial)
{
    const fs::path std_lib = manager.get_path(key::std_lib);
    const fs::path gold = std_lib / "Materials/Metal/Gold.lxm";
    EXPECT_EQ(manager.get_thumbnail_path(std_lib, gold),
              t / "home/.local/share/Lumivex/Thumbnails/StandardLibrary/Materials/Metal/Gold.lxm");
}

} // namespace
