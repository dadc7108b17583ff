/*
 * Tests load_icon_bitmap and load_icon_bitmap_rescaled, which load icons/<name>-WxH.png from the
 * given folders, tint it with a colour and tag it with the display scale. It also checks that the
 * build ships each icon listed in app::icon_entries at its size and at twice it. Test icons are
 * white shapes whose opaque half tells the 32 and 64-pixel files apart even after scaling. Marked
 * alpha values show that alpha survives the tint. counting_log becomes the active wxLog target for
 * its lifetime and counts the lines a missing or broken icon produces.
 */
#include "app/ui/icon_bitmap.h"

#include "app/icons.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/log.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const wxColour orange(255, 140, 0);

// Counts the log records while it is the active target.
class counting_log : public wxLog {
public:
    // Keeps the target it replaced, and the destructor puts that target back.
    counting_log() : previous(wxLog::SetActiveTarget(this)) {}
    ~counting_log() override { wxLog::SetActiveTarget(previous); }
    int count = 0;
    wxString last;

protected:
    // Every record is counted whatever its level; only the count and the last message are kept.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        ++count;
        last = msg;
    }

private:
    wxLog* previous;
};

class IconBitmapTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart; removing the tree first clears
        // anything left by a run that never reached TearDown.
        root = fs::temp_directory_path() / ("lumivex_icon_bitmap_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "icons");
    }
    void TearDown() override { fs::remove_all(root); }

    // White shape on transparent: an opaque left half (or top half) and a clear rest, with
    // one pixel at alpha 128 and one at `marker`. The half tells the files of one icon
    // apart even after scaling.
    enum half_t { left_half, top_half };
    void write_icon(const std::string& file, int size, half_t half, unsigned char marker = 200)
    {
        wxImage image(size, size);
        image.SetRGB(wxRect(0, 0, size, size), 255, 255, 255);
        image.InitAlpha();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.SetAlpha(x, y, (half == left_half ? x : y) < size / 2 ? 255 : 0);
        // Set after the halves, so the bottom-right corner ends at 128 and the top-left at the
        // marker.
        image.SetAlpha(size - 1, size - 1, 128);
        image.SetAlpha(0, 0, marker);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8((root / "icons" / file).string()), wxBITMAP_TYPE_PNG));
    }

    wxBitmap load(double factor, const char* name, const wxColour& colour = orange)
    {
        wxBitmap bitmap;
        // Each load asks for a 32 × 32 logical icon with root as the only folder, so
        // icons/<name>-32x32.png is the base file.
        app::load_icon_bitmap(factor, bitmap, name, wxSize(32, 32), colour, {wxString::FromUTF8(root.string())});
        return bitmap;
    }

    fs::path root;
};

// Every pixel, clear ones included, gets orange's RGB, while alpha is copied unchanged: 255 and 0
// from the halves, then 128 and the marker 200.
TEST_F(IconBitmapTest, TintGivesEveryPixelTheColourAndKeepsTheAlpha)
{
    write_icon("Shape-32x32.png", 32, left_half, 200);
    const wxImage image = load(1.0, "Shape").ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(32, 32));
    ASSERT_TRUE(image.HasAlpha());
    for (const wxPoint p : {wxPoint(3, 5), wxPoint(20, 5), wxPoint(31, 31), wxPoint(0, 0)}) {
        EXPECT_EQ(image.GetRed(p.x, p.y), 255) << p.x << "," << p.y;
        EXPECT_EQ(image.GetGreen(p.x, p.y), 140) << p.x << "," << p.y;
        EXPECT_EQ(image.GetBlue(p.x, p.y), 0) << p.x << "," << p.y;
    }
    EXPECT_EQ(image.GetAlpha(3, 5), 255);
    EXPECT_EQ(image.GetAlpha(20, 5), 0);
    EXPECT_EQ(image.GetAlpha(31, 31), 128);
    EXPECT_EQ(image.GetAlpha(0, 0), 200);
}

// From factor 1.5 up the 64 file is read when present, and below it the 32 file. Single has no 64
// file, so at 2.0 its 32 file is scaled to 64. The reported factor is always the requested one, so
// 1.25 gives 32 pixels tagged 1.25.
TEST_F(IconBitmapTest, DisplayScaleChoosesTheFileAndTheScaleFactor)
{
    write_icon("Both-32x32.png", 32, top_half);
    write_icon("Both-64x64.png", 64, left_half);
    write_icon("Single-32x32.png", 32, top_half);
    struct tcase {
        double factor;
        const char* name;
        int pixels;
        bool read_64_file;
    };
    for (const tcase& c : {tcase{2.0, "Both", 64, true}, tcase{2.0, "Single", 64, false},
                           tcase{1.25, "Both", 32, false}, tcase{1.0, "Both", 32, false},
                           tcase{1.49, "Both", 32, false}, tcase{1.5, "Both", 64, true}, tcase{1.75, "Both", 64, true}}) {
        const wxBitmap bitmap = load(c.factor, c.name);
        ASSERT_TRUE(bitmap.IsOk()) << c.name << " at " << c.factor;
        EXPECT_EQ(bitmap.GetWidth(), c.pixels) << c.name << " at " << c.factor;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), c.factor) << c.name;
        const int p = c.pixels;
        // Bottom left: opaque only in the left-half drawing of the 64 file.
        EXPECT_EQ(bitmap.ConvertToImage().GetAlpha(p / 4, 3 * p / 4) > 128, c.read_64_file)
            << c.name << " at " << c.factor;
    }
}

// A missing icon still gives a valid bitmap of the logical size, filled opaque with the tint
// colour. At either factor it logs exactly one line naming the base path it looked for.
TEST_F(IconBitmapTest, MissingIconGivesAPlaceholderAndOneLogLine)
{
    for (double factor : {1.0, 2.0}) {
        // A fresh counter per factor, so each load's lines are counted alone.
        counting_log log;
        const wxBitmap bitmap = load(factor, "NoSuchIcon", wxColour(10, 200, 30));
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(32, 32)) << factor;
        const wxImage image = bitmap.ConvertToImage();
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(0, 0), 255);
        EXPECT_EQ(wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)), wxColour(10, 200, 30));
        EXPECT_EQ(log.count, 1) << factor;
        EXPECT_TRUE(log.last.Contains("icons/NoSuchIcon-32x32.png")) << log.last;
    }
}

TEST_F(IconBitmapTest, UnreadableIconIsTreatedAsMissing)
{
    {
        // Bytes that are not an image, under the name the loader looks for.
        std::FILE* f = std::fopen((root / "icons/Broken-32x32.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    counting_log log;
    const wxBitmap bitmap = load(1.0, "Broken");
    ASSERT_TRUE(bitmap.IsOk());
    // At factor 1 the physical size equals the logical 32 × 32.
    EXPECT_EQ(bitmap.GetSize(), wxSize(32, 32));
    EXPECT_EQ(log.count, 1);
}

// The rescaled loader ends at the target 16 × 16 times the factor, rounded: 16, 20 and 32 pixels,
// whichever file it started from.
TEST_F(IconBitmapTest, RescaledIconCoversTheWantedSize)
{
    write_icon("Tree-32x32.png", 32, top_half);
    write_icon("Tree-64x64.png", 64, left_half);
    for (double factor : {1.0, 1.25, 2.0}) {
        wxBitmap bitmap;
        app::load_icon_bitmap_rescaled(factor, bitmap, "Tree", wxSize(32, 32), orange, wxSize(16, 16),
                                       {wxString::FromUTF8(root.string())});
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetWidth(), int(std::lround(16 * factor))) << factor;
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), factor);
    }
}

// The build renders every listed icon at its size and at twice it; each has a shape.
TEST(IconFiles, EveryListedIconExistsAtBothSizes)
{
    const fs::path icons = fs::path(LUMIVEX_BIN_DIR) / ".." / "res" / "icons";
    for (const app::icon_entry_t& entry : app::icon_entries)
        for (int scale : {1, 2}) {
            // At scale 2 the name carries the doubled size, so a 32 × 32 entry needs
            // Name-32x32.png and Name-64x64.png.
            const int w = entry.width * scale, h = entry.height * scale;
            const fs::path file = icons / (std::string(entry.name) + "-" + std::to_string(w) + "x" +
                                           std::to_string(h) + ".png");
            wxImage image;
            {
                // Silences wx's own error report, so a missing file shows only as this assertion.
                wxLogNull quiet;
                ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) << file;
            }
            EXPECT_EQ(image.GetSize(), wxSize(w, h)) << file;
            ASSERT_TRUE(image.HasAlpha()) << file;
            int opaque = 0, clear = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Opaque means alpha above 200. More than 5% of the pixels must be opaque and
                    // more than 20% fully clear, so an icon can be neither blank nor a filled
                    // square.
                    opaque += image.GetAlpha(x, y) > 200;
                    clear += image.GetAlpha(x, y) == 0;
                }
            EXPECT_GT(opaque, w * h / 20) << file;
            EXPECT_GT(clear, w * h / 5) << file;
        }
}

} // namespace
