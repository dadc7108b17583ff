/*
 * Tests how the application folders are found and prepared. init_app_folders probes a fixed set of
 * layouts around the executable folder for an icons marker and registers each resolved folder and
 * bare name under a path key. It also creates the folders, moves a documents folder from its old
 * place and makes the resource folder the working directory. Inputs come from a temporary tree
 * built by inputs_in, or from from_system with HOME pointed into a temporary folder, so no test
 * touches the real user folders. Failures are read as the runtime_error text, and thumbnail_path
 * is checked separately for how it maps a library item below the thumbnail folder.
 */
#include "app/core/application/app_folders.h"
#include "app/core/document/app_keys.h"
#include "app/core/text/resource_folders.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace key = app::path_key;
using core_test::temp_folder_t;
using core_test::scoped_env_t;
using core_test::inputs_in;

// Runs the initialisation and returns the runtime_error's text, or an empty string on success, so
// a case can compare one string for both outcomes. Any other exception type is not caught and
// fails the test.
std::string failure_of(app::app_folders_t& folders, const app::app_folder_inputs_t& in)
{
    try {
        folders.init_app_folders(in);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// One probing case: which folders exist below the temporary root, and where the resource and
// library folders must then be found.
struct layout_case_t {
    const char* name;
    std::vector<const char*> folders; // made below the temporary root
    const char* res;                  // expected, below the root; nullptr: no layout found
    const char* lib;
};

// The executable lives in r/a/b/c/d/bin, so parent(E) = r/a/b/c/d, three levels up is
// r/a/b and four levels up r/a.
const layout_case_t layout_cases[] = {
    {"installed", {"a/b/c/d/bin/icons"}, "a/b/c/d/bin", "a/b/c/d/bin"},
    {"bundle", {"a/b/c/d/Resources/icons"}, "a/b/c/d/Resources", "a/b/c/d/Frameworks"},
    {"build three below the sources", {"a/b/app/icons"}, "a/b/app", "a/b/c/d/bin"},
    {"build four below the sources", {"a/app/icons"}, "a/app", "a/b/c/d/bin"},
    {"this tree's build folder", {"a/b/c/d/res/icons"}, "a/b/c/d/res", "a/b/c/d/bin"},
    {"installed wins over a source tree", {"a/b/c/d/bin/icons", "a/b/app/icons"}, "a/b/c/d/bin", "a/b/c/d/bin"},
    {"three levels win over four", {"a/b/app/icons", "a/app/icons"}, "a/b/app", "a/b/c/d/bin"},
    {"no layout", {}, nullptr, nullptr},
};

// Each case builds a fresh tree with the executable folder and its markers, so no case sees
// another's folders. The cases with two markers fix the probing order: the installed layout wins
// over a source tree, and three levels up wins over four. The bundle case shows the library folder
// can differ from the resource folder, as Frameworks beside Resources. For no layout only the
// error text is checked, since nothing was registered.
TEST(AppFolders, ProbesEachInstallationLayoutAndWorksInItsResourceFolder)
{
    for (const layout_case_t& c : layout_cases) {
        SCOPED_TRACE(c.name);
        temp_folder_t t;
        const fs::path exe = t / "a/b/c/d/bin";
        fs::create_directories(exe);
        for (const char* folder : c.folders)
            fs::create_directories(t / folder);
        app::app_folders_t folders;
        const std::string error = failure_of(folders, inputs_in(t, exe));
        if (!c.res) {
            EXPECT_EQ(error, "Cannot find application folder!");
            continue;
        }
        // ASSERT ends the whole test rather than this case alone, since a failed initialisation
        // leaves nothing to compare.
        ASSERT_EQ(error, "");
        // A successful initialisation also makes the resource folder the working directory and the
        // sole entry of the resource folders.
        EXPECT_EQ(folders.get(key::res), t / c.res);
        EXPECT_EQ(folders.get(key::lib), t / c.lib);
        EXPECT_EQ(fs::current_path(), t / c.res);
        EXPECT_EQ(app::resource_folders(), std::vector<wxString>{wxString::FromUTF8((t / c.res).string())});
    }
}

// The probe only asks whether the marker exists. A regular file named icons in the executable
// folder is therefore enough for the installed layout, and the resource folder is the executable
// folder itself.
TEST(AppFolders, AMarkerThatIsAFileCountsAsPresent)
{
    temp_folder_t t;
    const fs::path exe = t / "bin";
    core_test::write_text(exe / "icons", "not a folder");
    app::app_folders_t folders;
    ASSERT_EQ(failure_of(folders, inputs_in(t, exe)), "");
    EXPECT_EQ(folders.get(key::res), exe);
}

// HOME points into a temporary folder and the XDG variables are unset, so the toolkit's
// home and Documents folders and the XDG data home all derive from it.
class AppFoldersFromSystem : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the temporary root exists before home and
    // exe are built from it. The icons marker in exe makes the installed layout match, and the
    // Documents folder stays absent unless a test asks for it.
    AppFoldersFromSystem()
        : home(t / "home"), env_home("HOME", home.string()), env_data("XDG_DATA_HOME", std::nullopt),
          env_config("XDG_CONFIG_HOME", std::nullopt)
    {
        fs::create_directories(home);
        fs::create_directories(exe / "icons");
    }

    // Reads the system inputs at call time, so a test that changes HOME before calling sees the
    // new value. Only the executable folder is then swapped for the temporary one.
    app::app_folder_inputs_t inputs() const
    {
        app::app_folder_inputs_t in = app::app_folder_inputs_t::from_system();
        in.executable_folder = exe;
        return in;
    }

    // Makes the toolkit report home/Documents as the user's Documents folder.
    void use_documents_folder() const
    {
        fs::create_directories(home / "Documents");
        // The toolkit takes the Documents folder from the XDG user-dirs file under the config
        // home, which is .config below HOME because XDG_CONFIG_HOME is unset.
        core_test::write_text(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }

    temp_folder_t t;
    fs::path home;
    fs::path exe = t / "install";
    scoped_env_t env_home;
    scoped_env_t env_data;
    scoped_env_t env_config;
};

// The executable folder comes from the build's bin folder, not from HOME. An absolute
// XDG_DATA_HOME replaces home/.local/share. A relative one is ignored, as the XDG base directory
// rules require, so the default comes back.
TEST_F(AppFoldersFromSystem, ReadsTheToolkitsFolders)
{
    const app::app_folder_inputs_t in = app::app_folder_inputs_t::from_system();
    EXPECT_EQ(in.executable_folder, fs::canonical(LUMIVEX_BIN_DIR));
    EXPECT_EQ(in.home, home);
    EXPECT_EQ(in.local_data, home / ".local" / "share");
    EXPECT_EQ(in.documents, home); // no Documents folder named: the toolkit falls back to home

    scoped_env_t data_home("XDG_DATA_HOME", (t / "data").string());
    EXPECT_EQ(app::app_folder_inputs_t::from_system().local_data, t / "data");
    scoped_env_t relative_data_home("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(app::app_folder_inputs_t::from_system().local_data, home / ".local" / "share");
}

// With no Documents folder the user's documents fall back to home, so the program's documents
// folder lands directly in home. Each entry of the first table is a real folder and must exist
// afterwards. The second table holds bare names and extensions, which are stored as given and must
// not be created. The size check proves nothing else is registered: 12 folders plus 7 names make
// 19 keys.
TEST_F(AppFoldersFromSystem, RegistersEveryFolderAtItsExactPathAndCreatesIt)
{
    app::app_folders_t folders;
    folders.init_app_folders(inputs());

    const fs::path docs = home / "Lumivex";
    const std::vector<std::pair<plexo::ustring, fs::path>> folders_expected = {
        {key::res, exe},
        {key::lib, exe},
        {key::user_data, home / ".local/share/Lumivex"},
        {key::thumb, home / ".local/share/Lumivex/Thumbnails"},
        {key::documents, docs},
        {key::tmp, docs / "tmp"},
        {key::projects, docs / "Projects"},
        {key::videos, docs / "Videos"},
        {key::std_lib, docs / "StandardLibrary"},
        {key::usr_lib, docs / "UserLibrary"},
        {key::render_out, docs / "RenderOutput"},
        {key::settings, docs / "Settings"},
    };
    for (const auto& [k, expected] : folders_expected) {
        SCOPED_TRACE(k.string());
        EXPECT_EQ(folders.get(k), expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
    const std::vector<std::pair<plexo::ustring, fs::path>> names_expected = {
        {key::env, "Environments"}, {key::bkg, "Backgrounds"}, {key::mat, "Materials"}, {key::ast, "Assets"},
        {key::mat_ext, ".lxm"},     {key::ast_ext, ".lxa"},    {key::thumb_ext, ".jpg"},
    };
    for (const auto& [k, expected] : names_expected) {
        SCOPED_TRACE(k.string());
        EXPECT_EQ(folders.get(k), expected);
        EXPECT_FALSE(fs::exists(exe / expected)) << "a bare name must not be created in the working directory";
    }
    EXPECT_EQ(folders.paths.size(), folders_expected.size() + names_expected.size());

    // The derived sets: the resource and documents folders as bases, the two libraries as roots,
    // and each library's Assets subfolder as an asset folder.
    EXPECT_EQ(folders.base_folders, (std::set<fs::path>{exe, docs}));
    EXPECT_EQ(folders.library_roots, (std::set<fs::path>{docs / "StandardLibrary", docs / "UserLibrary"}));
    EXPECT_EQ(folders.asset_folders,
              (std::set<fs::path>{docs / "StandardLibrary/Assets", docs / "UserLibrary/Assets"}));
    // An unknown key yields an empty path, not an exception.
    EXPECT_TRUE(folders.get("no such key").empty());
}

// With the user's Documents folder in place, a program folder found under it is moved whole to its
// new place below home, keeping nested files. The tmp check shows the move happens before the
// folders are created; had they been created first, the target would exist and, as the next test
// shows, nothing would move.
TEST_F(AppFoldersFromSystem, MovesAnOldDocumentsFolderWithItsFiles)
{
    use_documents_folder();
    core_test::write_text(home / "Documents/Lumivex/Settings/settings.bin", "old settings");
    core_test::write_text(home / "Documents/Lumivex/UserLibrary/Materials/Gold.lxm", "gold");

    app::app_folders_t folders;
    folders.init_app_folders(inputs());

    EXPECT_FALSE(fs::exists(home / "Documents/Lumivex"));
    EXPECT_EQ(core_test::read_text(home / "Lumivex/Settings/settings.bin"), "old settings");
    EXPECT_EQ(core_test::read_text(home / "Lumivex/UserLibrary/Materials/Gold.lxm"), "gold");
    EXPECT_TRUE(fs::is_directory(home / "Lumivex/tmp")); // created after the move, beside the moved files
}

// When both the old and the new folder exist, neither is touched, so old files never overwrite
// newer ones.
TEST_F(AppFoldersFromSystem, MovesNothingWhenTheNewDocumentsFolderExists)
{
    use_documents_folder();
    core_test::write_text(home / "Documents/Lumivex/Settings/settings.bin", "old settings");
    core_test::write_text(home / "Lumivex/Settings/settings.bin", "new settings");

    app::app_folders_t folders;
    folders.init_app_folders(inputs());

    EXPECT_EQ(core_test::read_text(home / "Documents/Lumivex/Settings/settings.bin"), "old settings");
    EXPECT_EQ(core_test::read_text(home / "Lumivex/Settings/settings.bin"), "new settings");
}

// HOME lies below a regular file, so the first folder to be created under it fails. Only the
// message prefix is checked, plus that the named folder starts with the bad home, which leaves
// open which folder fails first. Keys registered before the failure stay in paths, so a caught
// failure leaves a partly filled object.
TEST_F(AppFoldersFromSystem, ReportsAFolderThatCannotBeCreated)
{
    // Below a regular file nothing can be created, whatever the permissions say.
    core_test::write_text(t / "plain-file", "x");
    const fs::path bad_home = t / "plain-file" / "home";
    scoped_env_t env("HOME", bad_home.string());

    app::app_folders_t folders;
    const std::string error = failure_of(folders, inputs());
    const std::string prefix = "Cannot create directory: ";
    ASSERT_EQ(error.substr(0, prefix.size()), prefix) << error;
    const fs::path folder = error.substr(prefix.size());
    EXPECT_EQ(folder.string().substr(0, bad_home.string().size()), bad_home.string()) << folder;
    EXPECT_TRUE(folders.paths.count(key::settings)) << "what was registered before the failure stays";
}

// The thumbnail path is the thumbnail folder, then the library folder's own name, then the item's
// path relative to the library, e.g. thumbs/StandardLibrary/Materials/Metal/Gold.lxm. Only the
// standard item exists on disk, so the mapping does not depend on the item existing.
TEST(AppFolders, ThumbnailPathKeepsTheLibrarysFolderName)
{
    temp_folder_t t;
    const fs::path thumb = t / "thumbs";
    const fs::path std_lib = t / "docs/StandardLibrary";
    const fs::path usr_lib = t / "docs/UserLibrary";
    const fs::path gold = "Materials/Metal/Gold.lxm";
    core_test::write_text(std_lib / gold, "x"); // one item exists, the other does not

    EXPECT_EQ(app::thumbnail_path(thumb, std_lib, std_lib / gold), thumb / "StandardLibrary/Materials/Metal/Gold.lxm");
    EXPECT_EQ(app::thumbnail_path(thumb, usr_lib, usr_lib / gold), thumb / "UserLibrary/Materials/Metal/Gold.lxm");
}

// A path through a symlink inside the library maps by its text, under linked, and is not resolved
// to its target. The same file named by its path outside the library is not below the library
// root, so the call throws invalid_argument.
TEST(AppFolders, ThumbnailPathOfALinkedItemStaysInTheThumbnailFolder)
{
    temp_folder_t t;
    const fs::path thumb = t / "thumbs";
    const fs::path usr_lib = t / "docs/UserLibrary";
    const fs::path elsewhere = t / "elsewhere";
    core_test::write_text(elsewhere / "x.hdr", "x");
    fs::create_directories(usr_lib / "Environments");
    fs::create_directory_symlink(elsewhere, usr_lib / "Environments/linked");

    EXPECT_EQ(app::thumbnail_path(thumb, usr_lib, usr_lib / "Environments/linked/x.hdr"),
              thumb / "UserLibrary/Environments/linked/x.hdr");
    EXPECT_THROW(app::thumbnail_path(thumb, usr_lib, elsewhere / "x.hdr"), std::invalid_argument);
}

} // namespace
