/*
 * Checks make_thumbnail_bitmap, which takes the JPEG blob stored under the thumbnail key of an
 * info map and fills a bitmap for a given display scale and logical size. The first test decodes
 * colour and grey images at scales 1 and 2. The second passes a missing key, a value of the wrong
 * type, a truncated JPEG and plain filler bytes, and expects each to leave the bitmap not OK
 * without throwing.
 */
#include "app/tools/thumbnail_bitmap.h"

#include "scenix/jpeg.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 16×16 JPEG: left half red, right half blue.
scenix::blob_t two_colour_jpeg(int channels = 3)
{
    // Row by row, 16 by 16 pixels: RGB red then blue, or with one channel grey levels 40 and 220.
    // It is compressed at quality 95.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (channels == 1) {
                pixels.push_back(x < 8 ? 40 : 220);
                continue;
            }
            pixels.push_back(x < 8 ? 255 : 0);
            pixels.push_back(0);
            pixels.push_back(x < 8 ? 0 : 255);
        }
    return scenix::jpeg_compress({16, 16}, channels, pixels.data(), 95);
}

TEST(ThumbnailBitmap, ScaledToTheDisplayAndShownAtTheLogicalSize)
{
    const plexo::any_map info{{scenix::params::_thumbnail_, two_colour_jpeg()}};
    for (const double scale : {1.0, 2.0}) {
        wxBitmap bitmap;
        app::make_thumbnail_bitmap(bitmap, scale, info, wxSize(16, 16));
        ASSERT_TRUE(bitmap.IsOk());
        const wxImage image = bitmap.ConvertToImage();
        // The bitmap has scale times as many pixels, while GetLogicalSize stays at the requested
        // 16 by 16.
        EXPECT_EQ(image.GetSize(), wxSize(int(16 * scale), int(16 * scale)));
        EXPECT_EQ(bitmap.GetScaleFactor(), scale);
        EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(16, 16));
        // The samples sit 4 logical pixels in from each side, inside each half and away from the
        // middle, where JPEG blurs the two colours together.
        const int q = int(4 * scale);
        EXPECT_GT(image.GetRed(q, q), 200);
        EXPECT_LT(image.GetBlue(q, q), 60);
        EXPECT_GT(image.GetBlue(image.GetWidth() - q, q), 200);
        EXPECT_LT(image.GetRed(image.GetWidth() - q, q), 60);
    }
    wxBitmap grey;
    app::make_thumbnail_bitmap(grey, 1.0, {{scenix::params::_thumbnail_, two_colour_jpeg(1)}}, wxSize(16, 16));
    ASSERT_TRUE(grey.IsOk());
    const wxImage g = grey.ConvertToImage();
    // A one-channel JPEG must give equal red and blue, so grey is copied into every channel.
    EXPECT_EQ(g.GetRed(2, 2), g.GetBlue(2, 2)) << "grey expands to equal channels";
}

TEST(ThumbnailBitmap, NoneOrDamagedGivesTheEmptyBitmap)
{
    scenix::blob_t damaged = two_colour_jpeg();
    // Cut to a third of its bytes, so decoding fails partway.
    damaged.resize(damaged.size() / 3);
    scenix::blob_t garbage(64, 0x5a);
    const plexo::any_map cases[] = {
        {},
        {{scenix::params::_thumbnail_, std::string("not bytes")}},
        {{scenix::params::_thumbnail_, damaged}},
        {{scenix::params::_thumbnail_, garbage}},
    };
    for (const auto& info : cases) {
        // Starts as a valid 8 by 8 bitmap, so the check shows the function resets it and does not
        // just leave it untouched.
        wxBitmap bitmap(8, 8);
        EXPECT_NO_THROW(app::make_thumbnail_bitmap(bitmap, 2.0, info, wxSize(16, 16)));
        EXPECT_FALSE(bitmap.IsOk());
    }
}

} // namespace
