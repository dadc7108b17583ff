// The files of a folder tree chosen by extension, as the library imports gather them.

#include "app/core/text/collect_files.h"

#include "app/core/core_test_support.h"

#include <cerrno>

namespace {

namespace fs = boost::filesystem;

// Reduces the paths to file names so the expected set needs no temporary folder; since a set of
// names would merge two paths to one name, the size is checked separately.
std::set<std::string> names_of(const std::set<fs::path>& files)
{
    std::set<std::string> names;
    for (const auto& file : files)
        names.insert(file.filename().string());
    return names;
}

TEST(CollectFiles, FindsMatchingExtensionsInAnyCaseAndWalksEachRealFolderOnce)
{
    core_test::temp_folder_t t;
    // The file named "png" has no extension and notes.txt has another one, so neither may be
    // found, while the mixed-case names must match.
    for (const char* name : {"b.png", "c.JPG", "notes.txt", "png", "sub/a.PNG", "sub/deeper/d.jpg"})
        core_test::write_text(t / "tree" / name, "x");
    // More ways into "sub" and "sub/deeper": their files must be listed once each.
    fs::create_directory_symlink(t / "tree" / "sub", t / "tree" / "again");
    // The relative target is resolved from the link's own folder, so sub/deeper is reachable three
    // ways: directly, through "again" and through "deep".
    fs::create_directory_symlink("sub/deeper", t / "tree" / "deep");
    // The target never exists, yet the expected result still lists the dangling link by its own
    // name.
    fs::create_symlink(t / "tree" / "gone.png", t / "tree" / "dangling.png");

    std::set<fs::path> found;
    app::collect_files(t / "tree", {".png", ".jpg"}, found);

    EXPECT_EQ(found.size(), 5u);
    EXPECT_EQ(names_of(found), (std::set<std::string>{"a.PNG", "b.png", "c.JPG", "d.jpg", "dangling.png"}));
}

TEST(CollectFiles, AFileGivenDirectlyIsTakenWhenItsExtensionMatches)
{
    core_test::temp_folder_t t;
    core_test::write_text(t / "Sky.HDR", "x");
    std::set<fs::path> found;
    app::collect_files(t / "Sky.HDR", {".exr"}, found);
    EXPECT_TRUE(found.empty());
    app::collect_files(t / "Sky.HDR", {".hdr"}, found);
    EXPECT_EQ(found, std::set<fs::path>{t / "Sky.HDR"});
}

TEST(CollectFiles, ALinkLoopEndsInEloop)
{
    struct case_t {
        const char* what;
        std::function<void(const fs::path& root)> make_loop;
    };
    const std::vector<case_t> cases = {
        {"a link to an enclosing folder", [](const fs::path& root) { fs::create_directory_symlink(root, root / "sub" / "loop"); }},
        {"a link to itself", [](const fs::path& root) { fs::create_symlink(root / "sub" / "self", root / "sub" / "self"); }},
    };
    // Each case builds its loop in a fresh folder; a link to an enclosing folder must throw,
    // unlike the repeated folders above, which are just walked once.
    for (const auto& c : cases) {
        core_test::temp_folder_t t;
        core_test::write_text(t / "sub" / "a.png", "x");
        c.make_loop(t.path());
        std::set<fs::path> found;
        try {
            app::collect_files(t.path(), {".png"}, found);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code().value(), ELOOP) << c.what;
        }
    }
}

} // namespace
