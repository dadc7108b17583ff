/*
 * Tests extract_zip against a temporary tree: a library folder "Materials" holding package p,
 * files beside it, above it and in a sibling folder, and a link from the target to that sibling.
 * Each test writes an archive with make_zip, extracts it into the target and compares snapshots of
 * the tree, so any write outside the expected paths shows as a difference. Successful extractions
 * are compared with what the unzip tool produces or with the files expected. Refused, damaged,
 * stopped or oversized archives must leave the tree exactly as before and give a reason.
 */
#include "app/update/extract_zip.h"

#include "app/update/update_test_support.h"
#include "app/update/zip_test_support.h"

#include <sys/stat.h>

namespace {

using namespace zip_test;
using update_test::read_file;
using update_test::write_file;

// A library folder "Materials" inside a parent that also holds files of its own, so that
// anything written beside or outside the target shows.
class ExtractZip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::umask(022);
        root = fs::temp_directory_path() / fs::unique_path("lumivex_unzip_%%%%-%%%%-%%%%");
        target = root / "lib" / "Materials";
        fs::create_directories(target / "p");
        fs::create_directories(root / "lib" / "outside");
        write_file(target / "p" / "version", "1.0.0\n");
        write_file(target / "p" / "old.txt", "old");
        write_file(target / "keep.txt", "keep");
        write_file(root / "lib" / "x", "beside");
        write_file(root / "lib" / "outside" / "x", "outside");
        write_file(root / "x", "above");
        // The target holds a link to the sibling folder, so any extraction that follows it would
        // change "outside".
        fs::create_symlink("../outside", target / "to_outside");
    }
    void TearDown() override
    {
        // Owner permissions are restored first, so remove_all can delete whatever modes an
        // extraction left behind.
        std::system(("chmod -R u+rwx '" + root.string() + "'").c_str());
        fs::remove_all(root);
    }

    fs::path archive(const std::vector<item_t>& items, const std::string& name = "a.zip")
    {
        const fs::path file = root / name;
        write_file(file, make_zip(items));
        return file;
    }
    bool extract(const fs::path& file, std::string* reason = nullptr, app::unzip_progress_t progress = {})
    {
        // Paths go to extract_zip as UTF-8 wxStrings, and reason, when given, receives the failure
        // text.
        return app::extract_zip(wxString::FromUTF8(target.string()), wxString::FromUTF8(file.string()),
                                std::move(progress), reason);
    }
    // Everything below the parent but the archives the test made.
    tree_t world() const
    {
        tree_t tree = snapshot(root);
        for (auto it = tree.begin(); it != tree.end();)
            it = it->first.size() > 4 && it->first.substr(it->first.size() - 4) == ".zip" ? tree.erase(it) : std::next(it);
        return tree;
    }

    fs::path root;
    fs::path target;
};

TEST_F(ExtractZip, GivesWhatUnzipGivesModesIncluded)
{
    const std::vector<item_t> items = {
        folder("p/"),
        {"p/version", "1.2.0\n"},
        {"p/readme.txt", "read only", 0100444},
        {"p/tool.sh", "#!/bin/sh\n", 0100755},
        folder("p/maps/", 040750),
        {"p/maps/a.png", update_test::test_bytes(70000, 1)},
        // A folder that only appears in a file's name.
        {"p/deep/er/b.bin", update_test::test_bytes(10, 2)},
        // Set-id and sticky bits are dropped, as unzip does without -K.
        {"p/setuid", "x", 0104755},
        folder("p/sticky/", 041777),
        {"q.txt", "top-level file"},
    };
    const fs::path file = archive(items);
    // The target is removed first, so both extractions start from nothing and their trees can
    // match exactly.
    fs::remove_all(target);
    ASSERT_TRUE(extract(file));
    const fs::path expected = root / "unzipped";
    ASSERT_EQ(std::system(("unzip -qq -o '" + file.string() + "' -d '" + expected.string() + "'").c_str()), 0);
    // The described trees are compared first for a readable message, then the trees themselves.
    EXPECT_EQ(describe(snapshot(target)), describe(snapshot(expected)));
    EXPECT_EQ(snapshot(target), snapshot(expected));
}

TEST_F(ExtractZip, ReplacesThePackagesFoldersAndKeepsTheRest)
{
    const tree_t before = world();
    std::string reason;
    ASSERT_TRUE(extract(archive({{"p/version", "1.1.0\n"}, {"p/new.txt", "new"}}), &reason)) << reason;
    EXPECT_EQ(read_file(target / "p" / "version"), "1.1.0\n");
    EXPECT_EQ(read_file(target / "p" / "new.txt"), "new");
    // The package's folder is the archive's, not a mix of two versions.
    EXPECT_FALSE(fs::exists(target / "p" / "old.txt"));
    tree_t after = world();
    // The paths the archive may touch are removed from both sides, so every other entry, including
    // the link and the files beside the target, must be unchanged.
    for (const char* changed : {"lib/Materials/p/version", "lib/Materials/p/new.txt", "lib/Materials/p/old.txt"}) {
        after.erase(changed);
    }
    tree_t unchanged = before;
    unchanged.erase("lib/Materials/p/version");
    unchanged.erase("lib/Materials/p/old.txt");
    EXPECT_EQ(describe(after), describe(unchanged)); // nothing left beside the target either
    EXPECT_EQ(after, unchanged);
}

TEST_F(ExtractZip, BackslashesSeparateFolders)
{
    ASSERT_TRUE(extract(archive({{"p\\maps\\a.png", "png", 0, 0}})));
    EXPECT_EQ(read_file(target / "p" / "maps" / "a.png"), "png");
}

TEST_F(ExtractZip, AReplacedLinkIsRemovedNotFollowed)
{
    const tree_t outside = snapshot(root / "lib" / "outside");
    // The entry's first folder has the link's name, so extraction must put a real folder where the
    // link was.
    ASSERT_TRUE(extract(archive({{"to_outside/x", "inside"}})));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(target / "to_outside")));
    EXPECT_EQ(read_file(target / "to_outside" / "x"), "inside");
    EXPECT_EQ(snapshot(root / "lib" / "outside"), outside);
}

TEST_F(ExtractZip, RefusesTheWholeArchiveForOneHostileEntry)
{
    struct hostile_case {
        const char* name;
        std::vector<item_t> items;
    };
    // Each case is an absolute path, ".." segments in either separator, a drive letter, a link
    // entry or a fifo or device mode.
    const hostile_case cases[] = {
        {"absolute", {{"/abs", "x"}}},
        {"absolute, in a folder", {{"/" + (root / "lib" / "outside" / "x").string(), "x"}}},
        {"parent", {{"../x", "x"}}},
        {"parent inside", {{"p/../../x", "x"}}},
        {"parent with backslashes", {{"p\\..\\..\\x", "x", 0, 0}}},
        {"drive", {{"C:/x", "x"}}},
        {"drive relative", {{"C:x", "x", 0, 0}}},
        {"symlink", {{"l", "/etc", 0120777}}},
        {"file through a symlink", {{"l", "../outside", 0120777}, {"l/x", "x"}}},
        {"fifo", {{"f", "", 010644}}},
        {"device", {{"d", "", 020644}}},
    };
    const tree_t before = world();
    for (const hostile_case& c : cases) {
        // Written before and after the hostile entry: nothing of either may appear.
        std::vector<item_t> items = {{"p/version", "9.9.9\n"}};
        items.insert(items.end(), c.items.begin(), c.items.end());
        items.push_back({"z/after", "after"});
        std::string reason;
        EXPECT_FALSE(extract(archive(items), &reason)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(describe(world()), describe(before)) << c.name;
        EXPECT_EQ(world(), before) << c.name;
    }
}

TEST_F(ExtractZip, ADamagedOrStoppedArchiveChangesNothing)
{
    const std::string whole = make_zip({{"p/version", "2.0.0\n"}, {"p/a.bin", update_test::test_bytes(5000, 3)}});
    std::string damaged = whole;
    // One byte is flipped by XOR, so the archive still parses but a.bin's check fails.
    damaged[200] = static_cast<char>(damaged[200] ^ 0x55); // inside a.bin: its CRC fails
    struct damaged_case {
        const char* name;
        std::string bytes;
        app::unzip_progress_t progress;
    };
    const damaged_case cases[] = {
        {"no entries", make_zip({}), {}},
        {"not a zip", "<html>404</html>", {}},
        {"empty file", "", {}},
        {"cut off", whole.substr(0, whole.size() / 2), {}},
        {"bad CRC", damaged, {}},
        {"stopped", whole, [](unsigned percent) { return percent < 50; }},
    };
    const tree_t before = world();
    for (const damaged_case& c : cases) {
        write_file(root / "d.zip", c.bytes);
        std::string reason;
        EXPECT_FALSE(extract(root / "d.zip", &reason, c.progress)) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(world(), before) << c.name;
    }
    // A missing archive fails too; its reason is not checked.
    EXPECT_FALSE(extract(root / "missing.zip"));
}

TEST_F(ExtractZip, RefusesZipBombsAndLeavesNothingBehind)
{
    // 64 << 20 is 67108864 zero bytes, which deflate to a tiny archive and trip the ratio check.
    const std::string zeros(64 << 20, '\0');
    item_t bomb{"p/zeros.bin", zeros};
    bomb.deflated = true; // 64 MiB in about 64 KiB
    item_t liar{"p/small.bin", std::string(1 << 20, 'a')};
    liar.deflated = true;
    // One MiB of data that declares only 10 bytes, refused by name once it unpacks past the
    // declared size.
    liar.declared_size = 10;
    struct bomb_case {
        const char* name;
        std::vector<item_t> items;
        std::string reason;
    };
    const bomb_case cases[] = {
        {"ratio", {{"p/version", "1.0\n"}, bomb}, "more than a package can hold"},
        {"larger than declared", {{"p/version", "1.0\n"}, liar}, "\"p/small.bin\" unpacks to more than its declared size"},
    };
    const tree_t before = world();
    for (const bomb_case& c : cases) {
        std::string reason;
        EXPECT_FALSE(extract(archive(c.items), &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        // Neither bomb may leave a partial file behind.
        EXPECT_EQ(world(), before) << c.name;
    }
    // A real package that packs well still unpacks: 16 MiB of text in a much smaller archive.
    item_t text{"p/big.txt", std::string(16 << 20, 'x')};
    text.deflated = true;
    std::string reason;
    EXPECT_TRUE(extract(archive({text}), &reason)) << reason;
    // 16 << 20 is 16777216 bytes, so the whole file must arrive.
    EXPECT_EQ(fs::file_size(target / "p" / "big.txt"), 16u << 20);
}

TEST_F(ExtractZip, ReportsProgressPerEntry)
{
    std::vector<unsigned> seen;
    ASSERT_TRUE(extract(archive({{"p/1", "1"}, {"p/2", "2"}, {"p/3", "3"}, {"p/4", "4"}}), nullptr, [&](unsigned percent) {
        seen.push_back(percent);
        return true;
    }));
    // Progress is reported once per entry, before it, as the share already done: entry i of 4
    // gives i*100/4, so 0, 25, 50, 75 and never 100.
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 25, 50, 75}));
}

} // namespace
