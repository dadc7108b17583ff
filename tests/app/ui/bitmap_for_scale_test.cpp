/*
 * Checks how app::load_bitmap_for_scale picks a bitmap for a display scale. A size suffix such as
 * -16x16 names a variant at the scaled size; a name without a suffix gets one made from the file's
 * own size. A readable variant is loaded, and otherwise the base file is scaled up. Each test
 * writes solid PNGs into a per-process temporary tree, red for the base file and green for the
 * variant, so the centre pixel tells which file was read. Bare names resolve in the cwd subfolder,
 * which is made the working directory, and res is the resource folder for names found only there.
 */
#include "app/ui/bitmap_for_scale.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const wxColour red(255, 0, 0), green(0, 255, 0);

class BitmapForScaleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart, and the tree is removed first so
        // nothing left by a run that never reached TearDown counts.
        root = fs::temp_directory_path() / ("lumivex_bitmap_scale_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "cwd");
        fs::create_directories(root / "res/icons");
        old_cwd = fs::current_path();
        // Relative names in the tests are written and looked up here, not in res.
        fs::current_path(root / "cwd");
    }
    void TearDown() override
    {
        // The working directory leaves the tree before the tree is removed.
        fs::current_path(old_cwd);
        fs::remove_all(root);
    }

    // A solid PNG; the colour tells the files apart.
    static void write_png(const fs::path& path, int w, int h, const wxColour& colour)
    {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
    }

    // The middle pixel is the fill colour of these solid images at any size, so it tells which
    // file was loaded.
    static wxColour centre(const wxBitmap& bitmap)
    {
        const wxImage image = bitmap.ConvertToImage();
        const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    // The one resource folder passed explicitly to the loader.
    std::vector<wxString> folders() const { return {wxString::FromUTF8((root / "res").string())}; }

    fs::path root, old_cwd;
};

// The suffix is replaced by the doubled sides and keeps its separator, so wide-24x12 at scale 2
// asks for wide-48x24. p.png has no suffix, so its measured 32 × 32 gives p-64x64.
TEST_F(BitmapForScaleTest, SizeSuffixIsSwappedForTheScaledVariant)
{
    struct tcase {
        const char* name;
        int w, h;
        const char* variant;
    };
    for (const tcase& c : {tcase{"a-16x16.png", 16, 16, "a-32x32.png"}, tcase{"b_c_16x16.png", 16, 16, "b_c_32x32.png"},
                           tcase{"p.png", 32, 32, "p-64x64.png"}, tcase{"wide-24x12.png", 24, 12, "wide-48x24.png"}}) {
        write_png(c.name, c.w, c.h, red);
        write_png(c.variant, 2 * c.w, 2 * c.h, green);
        wxBitmap bitmap;
        ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, c.name, 2.0, folders())) << c.name;
        ASSERT_TRUE(bitmap.IsOk()) << c.name;
        // Green shows the variant was read. The bitmap holds twice the pixels and carries factor
        // 2, so its logical size stays that of the base file.
        EXPECT_EQ(centre(bitmap), green) << c.name;
        EXPECT_EQ(bitmap.GetWidth(), 2 * c.w) << c.name;
        EXPECT_EQ(bitmap.GetHeight(), 2 * c.h) << c.name;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0) << c.name;
    }
}

TEST_F(BitmapForScaleTest, MissingVariantScalesTheBitmap)
{
    for (const char* name : {"a-16x16.png", "p.png"}) {
        // p.png has no suffix, so its 32-pixel file is taken as the nominal size.
        const int side = std::string(name) == "p.png" ? 32 : 16;
        write_png(name, side, side, red);
        wxBitmap bitmap;
        ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, name, 2.0, folders())) << name;
        // Red at twice the size shows the base file itself was scaled up, since no variant exists.
        EXPECT_EQ(centre(bitmap), red) << name;
        EXPECT_EQ(bitmap.GetWidth(), 2 * side) << name;
        EXPECT_EQ(bitmap.GetHeight(), 2 * side) << name;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), 2.0) << name;
    }
}

// At scale 1 no variant is looked for, even when one exists beside the file.
TEST_F(BitmapForScaleTest, ScaleOneKeepsTheFileAsLoaded)
{
    write_png("a-16x16.png", 16, 16, red);
    write_png("a-32x32.png", 32, 32, green);
    wxBitmap bitmap;
    ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, "a-16x16.png", 1.0, folders()));
    EXPECT_EQ(bitmap.GetWidth(), 16);
    EXPECT_EQ(centre(bitmap), red);
}

TEST_F(BitmapForScaleTest, SuffixGivesTheNominalSizeEvenWhenTheFileDiffers)
{
    // A 20-pixel file named as 16x16 asks for the 32x32 variant, not 40x40.
    write_png("odd-16x16.png", 20, 20, red);
    write_png("odd-32x32.png", 32, 32, green);
    write_png("odd-40x40.png", 40, 40, red);
    wxBitmap bitmap;
    ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, "odd-16x16.png", 2.0, folders()));
    EXPECT_EQ(centre(bitmap), green);
}

// A failed load resets the output bitmap, so its earlier 8 × 8 content does not survive.
// scale_bitmap_variant also returns false for an invalid source.
TEST_F(BitmapForScaleTest, MissingFileGivesFalseAndAnInvalidBitmap)
{
    wxBitmap bitmap(8, 8);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_FALSE(app::load_bitmap_for_scale(bitmap, "nothing-16x16.png", 2.0, folders()));
    EXPECT_FALSE(bitmap.IsOk());
    wxBitmap invalid;
    EXPECT_FALSE(app::scale_bitmap_variant(invalid, "a-16x16.png", 2.0, folders()));
}

TEST_F(BitmapForScaleTest, UnreadableVariantFallsBackToScaling)
{
    write_png("a-16x16.png", 16, 16, red);
    {
        // Text under a .png name, which cannot be decoded as an image.
        std::ofstream broken("a-32x32.png");
        broken << "not a png";
    }
    wxBitmap bitmap;
    // The broken variant counts as missing, so the 16-pixel red base is scaled to 32.
    ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, "a-16x16.png", 2.0, folders()));
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 32);
    EXPECT_EQ(centre(bitmap), red);
}

TEST_F(BitmapForScaleTest, NamesFoundOnlyInAResourceFolderLoad)
{
    // This path is not under cwd, so the name can only be found through the res folder; the
    // variant at 450 is looked for in that same folder.
    write_png(root / "res/icons/z-16x16.png", 16, 16, red);
    wxBitmap bitmap;
    ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, "icons/z-16x16.png", 1.0, folders()));
    EXPECT_EQ(bitmap.GetWidth(), 16);
    write_png(root / "res/icons/z-32x32.png", 32, 32, green);
    ASSERT_TRUE(app::load_bitmap_for_scale(bitmap, "icons/z-16x16.png", 2.0, folders()));
    EXPECT_EQ(centre(bitmap), green);
}

// The main window names only the icon: the folders come from the registry filled at start-up.
TEST_F(BitmapForScaleTest, DefaultFoldersAreTheRegisteredResourceFolders)
{
    write_png(root / "res/icons/y-16x16.png", 16, 16, red);
    // The registry is shared by the whole process, so its folders are saved and restored before
    // any result is checked.
    const std::vector<wxString> saved = app::resource_folders();
    app::set_resource_folders(folders());
    wxBitmap bitmap;
    const bool found = app::load_bitmap_for_scale(bitmap, "icons/y-16x16.png", 1.0);
    app::set_resource_folders({});
    // With an empty registry the same name is not found, which shows the call without folders
    // reads only the registry.
    const bool found_without = app::load_bitmap_for_scale(bitmap, "icons/y-16x16.png", 1.0);
    app::set_resource_folders(saved);
    EXPECT_TRUE(found);
    EXPECT_FALSE(found_without);
}

} // namespace
