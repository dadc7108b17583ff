/*
 * Tests the colour-editing helpers. The HSV conversions are checked against a reference table and
 * on greys and wrapped hues. Colour bytes use a 2.2 gamma with clamping, and hex and number text
 * are parsed strictly. The remaining checks cover the mapping of a swatch cell to a pixel, the
 * value-square image and the antialiased hue-wheel ring. rgb_to_hsv gives the hue in degrees,
 * while the reference table stores it from 0 to 1, so each direction scales by 360.
 */
#include "app/core/edit/colour_bytes.h"
#include "app/core/edit/hsv.h"
#include "app/core/edit/hue_wheel_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app::colour3;

// One reference line: r, g and b, then h, s and v, with h from 0 to 1.
struct reference_row {
    double r, g, b, h, s, v;
};

// 1,000 random colours with their hue, saturation and value from Python's colorsys.
std::vector<reference_row> colorsys_reference()
{
    // A missing file gives no rows, and the size check at the start of the test then fails.
    std::ifstream in(LUMIVEX_SOURCE_DIR "/tests/app/core/edit/data/colorsys_reference.txt");
    std::vector<reference_row> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are skipped.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        reference_row row;
        fields >> row.r >> row.g >> row.b >> row.h >> row.s >> row.v;
        rows.push_back(row);
    }
    return rows;
}

TEST(Hsv, MatchesColorsysBothWays)
{
    const auto rows = colorsys_reference();
    ASSERT_EQ(rows.size(), 1000u);
    for (const reference_row& row : rows) {
        const app::hsv_t hsv = app::rgb_to_hsv(colour3(float(row.r), float(row.g), float(row.b)));
        // Divided by 360 because hsv.h is in degrees while the reference hue runs from 0 to 1.
        EXPECT_NEAR(hsv.h / 360, row.h, 1e-6) << row.r << " " << row.g << " " << row.b;
        EXPECT_NEAR(hsv.s, row.s, 1e-6);
        EXPECT_NEAR(hsv.v, row.v, 1e-6);
        const colour3 rgb = app::hsv_to_rgb(row.h * 360, row.s, row.v);
        EXPECT_NEAR(rgb[0], row.r, 1e-6) << row.h << " " << row.s << " " << row.v;
        EXPECT_NEAR(rgb[1], row.g, 1e-6);
        EXPECT_NEAR(rgb[2], row.b, 1e-6);
    }
}

TEST(Hsv, GreysAndTheWrapOfTheHue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN hue and a saturation of zero or below both give a grey of the value. A hue of 360 and
    // one of 400 both give pure red, like hue 0.
    struct {
        double h, s, v;
        colour3 expected;
    } cases[] = {
        {nan, 1.0, 0.3, {0.3f, 0.3f, 0.3f}},   // hue unknown: grey of the value
        {200.0, 0.0, 0.7, {0.7f, 0.7f, 0.7f}}, // no saturation
        {90.0, -0.5, 0.4, {0.4f, 0.4f, 0.4f}},
        {360.0, 1.0, 1.0, {1.0f, 0.0f, 0.0f}}, // 360 is hue 0, not past the last sector
        {400.0, 1.0, 1.0, {1.0f, 0.0f, 0.0f}},
        {300.0, 1.0, 1.0, {1.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        const colour3 rgb = app::hsv_to_rgb(c.h, c.s, c.v);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(rgb[i], c.expected[i]) << c.h << " " << c.s << " " << c.v << " channel " << i;
    }
    const app::hsv_t grey = app::rgb_to_hsv(colour3(0.25f, 0.25f, 0.25f));
    // A grey comes back with hue 0 and saturation 0, not NaN.
    EXPECT_EQ(grey.h, 0);
    EXPECT_EQ(grey.s, 0);
    EXPECT_FLOAT_EQ(grey.v, 0.25);
}

TEST(ColourBytes, EncodingClampsStoredChannelsOutOfRange)
{
    // A byte is 255 · c^(1/2.2), truncated and clamped to 0..255; for example, 0.5 gives 0.7297 ·
    // 255 = 186. For 1.5 the formula gives 306, but the result is clamped to 255 and does not
    // wrap. NaN gives 0 and infinity gives 255.
    struct {
        double c;
        int byte;
    } cases[] = {
        {0.0, 0}, {1.0, 255}, {0.5, int(255 * std::pow(0.5, 1 / 2.2))},
        {1.5, 255}, // not the low eight bits of 306
        {-0.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(app::encode_channel(c.c)), c.byte) << c.c;
}

TEST(ColourBytes, LabelGreyContrastsWithTheSwatch)
{
    // The cases fall on each side of 127 and 128, where the label grey jumps from one end of the
    // range to the other.
    struct {
        app::rgb_bytes swatch;
        int grey;
    } cases[] = {
        {{255, 255, 255}, 128}, // a new row is white with a mid-grey label
        {{127, 127, 127}, 0},   {{126, 127, 128}, 0}, {{126, 126, 126}, 254}, {{0, 0, 0}, 128}, {{128, 128, 128}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(app::label_grey(c.swatch)), c.grey) << int(c.swatch[0]) << " " << int(c.swatch[1]) << " " << int(c.swatch[2]);
    EXPECT_EQ(int(app::label_grey(app::encode_colour(colour3(1.0f, 1.0f, 1.0f)))), 128);
}

TEST(ColourBytes, MarkerGreyIsLightOnDarkValues)
{
    // The marker is lighter for a value of 0.5 than for either end.
    EXPECT_EQ(int(app::marker_grey(0.0)), 127);
    EXPECT_EQ(int(app::marker_grey(0.5)), 255);
    EXPECT_EQ(int(app::marker_grey(1.0)), 126);
}

TEST(ColourBytes, HexParsingTakesExactlySixDigits)
{
    const auto red = app::parse_hex_colour("ff0000");
    ASSERT_TRUE(red);
    EXPECT_EQ((*red)[0], 1.0f);
    EXPECT_EQ((*red)[1], 0.0f);
    EXPECT_EQ((*red)[2], 0.0f);
    const auto mixed = app::parse_hex_colour("33669A");
    ASSERT_TRUE(mixed);
    EXPECT_FLOAT_EQ((*mixed)[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ((*mixed)[2], 0x9a / 255.0f);
    // Exactly six hex digits with no sign, prefix or spaces are accepted, in either letter case.
    for (const char* bad : {"fff", "ff00000", "-fffff", "0x00ff", " ff00f", "ff00fg", "", "+fffff"})
        EXPECT_FALSE(app::parse_hex_colour(bad)) << bad;
}

TEST(ColourBytes, EveryByteRoundTripsThroughTheHexText)
{
    for (int k = 0; k < 256; ++k) {
        // Every byte fraction k/255 must come back as the very same float, not merely a close one.
        const float c = k / 255.0f;
        const std::string hex = app::format_hex_colour(colour3(c, 0.0f, c));
        const auto back = app::parse_hex_colour(hex);
        ASSERT_TRUE(back) << hex;
        EXPECT_EQ((*back)[0], c) << k;
        EXPECT_EQ((*back)[2], c) << k;
    }
    // Out-of-range channels are clamped and NaN becomes 00.
    EXPECT_EQ(app::format_hex_colour(colour3(1.5f, -1.0f, std::nanf(""))), "ff0000");
}

TEST(ColourBytes, ChannelNumbersRejectTextAndNonFiniteValues)
{
    // Surrounding spaces and values outside 0..255 are allowed; NaN, infinity, empty text and
    // stray characters are not.
    EXPECT_EQ(app::parse_channel_number("300"), 300.0);
    EXPECT_EQ(app::parse_channel_number(" -5 "), -5.0);
    EXPECT_EQ(app::parse_channel_number("12.5"), 12.5);
    for (const char* bad : {"nan", "NaN", "inf", "-inf", "", "  ", "12x", "x12"})
        EXPECT_FALSE(app::parse_channel_number(bad)) << bad;
}

TEST(ColourBytes, SwatchCellsGiveTheRemainderToTheLastCell)
{
    // For a width of 100 and 8 entries, cells are 100 / 8 = 12 pixels, and the last cell also
    // takes the 4 pixels left over. Thus x from 84 to 99 gives 7, and a negative x gives 0. The
    // result is -1 when the width is smaller than the count or the count is zero.
    struct {
        int x, width, count, index;
    } cases[] = {
        {0, 100, 8, 0}, {11, 100, 8, 0}, {12, 100, 8, 1}, {99, 100, 8, 7}, // 12-pixel cells, 4 left over
        {96, 100, 8, 7},  {-3, 100, 8, 0},
        {3, 5, 8, -1},   // narrower than its entries
        {3, 100, 0, -1}, // nothing to pick
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::swatch_cell_index(c.x, c.width, c.count), c.index) << c.x << " of " << c.width << "/" << c.count;
}

TEST(ColourBytes, ValueSquareHasLinearGreyColumnAndFullHueCorner)
{
    // With 78 rows, y / 77 runs from 0 at the top to 1 at the bottom.
    const int w = 78, h = 78;
    const std::vector<std::uint8_t> px = app::value_square_pixels(120, w, h);
    ASSERT_EQ(px.size(), std::size_t(w * h * 3));
    auto at = [&](int x, int y, int c) { return int(px[(std::size_t(y) * w + x) * 3 + c]); };
    // The grey column: value (y / 77)^2.2 encoded back is y / 77 of 255, up to truncation.
    for (int y = 0; y < h; ++y) {
        // The value is stored linearly as (y/77)^2.2, so after gamma encoding the left column is
        // within one byte of 255·y/77.
        EXPECT_NEAR(at(0, y, 0), 255.0 * y / (h - 1), 1.0) << y;
        EXPECT_EQ(at(0, y, 0), at(0, y, 1));
        EXPECT_EQ(at(0, y, 1), at(0, y, 2));
    }
    // At the bottom right, full saturation and full value at hue 120 give pure green.
    EXPECT_EQ(at(w - 1, h - 1, 0), 0);
    EXPECT_EQ(at(w - 1, h - 1, 1), 255);
    EXPECT_EQ(at(w - 1, h - 1, 2), 0);
    EXPECT_EQ(at(w - 1, 0, 1), 0); // value 0 at the top whatever the saturation
    // An unknown hue gives greys everywhere.
    const auto grey = app::value_square_pixels(std::nan(""), 4, 4);
    for (std::size_t i = 0; i < grey.size(); i += 3)
        EXPECT_TRUE(grey[i] == grey[i + 1] && grey[i + 1] == grey[i + 2]);
}

TEST(HueWheelImage, RingIsOpaqueBetweenItsRadiiWithHueByAngle)
{
    const int size = 150;
    const std::vector<std::uint8_t> rgba = app::hue_wheel_rgba(size);
    ASSERT_EQ(rgba.size(), std::size_t(size * size * 4));
    // The image centre is 74.5, which is the middle of a 150-pixel row, and the outer radius is
    // 75. The ring's inner radius is 0.76 R, and a margin of 0.75 pixels on each edge is left for
    // antialiasing.
    const double c = 74.5, R = 75;
    int opaque_outside = 0, clear_inside = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            const int alpha = rgba[(std::size_t(y) * size + x) * 4 + 3];
            // Pixels well inside the ring must be fully opaque, and those well outside it fully
            // clear.
            if (d >= 0.76 * R + 0.75 && d <= R - 0.75)
                clear_inside += alpha != 255;
            if (d < 0.76 * R - 0.75 || d > R + 0.75)
                opaque_outside += alpha != 0;
        }
    EXPECT_EQ(clear_inside, 0);
    EXPECT_EQ(opaque_outside, 0);
    // Some edge pixels are partly covered: the edges are antialiased.
    int partial = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        partial += rgba[i] > 0 && rgba[i] < 255;
    EXPECT_GT(partial, 100);
    // Hue at angle a clockwise from the right (screen y down), full saturation and value.
    for (int a = 0; a < 360; a += 30) {
        const double t = a * std::acos(-1.0) / 180;
        // Samples are taken at radius 0.88 R, halfway between 0.76 R and R.
        const int x = int(std::lround(c + 0.88 * R * std::cos(t))), y = int(std::lround(c + 0.88 * R * std::sin(t)));
        const std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
        // Each byte is decoded back to linear before rgb_to_hsv, undoing the 2.2 gamma encoding.
        auto linear = [](int byte) { return float(std::pow(byte / 255.0, 2.2)); };
        const app::hsv_t hsv = app::rgb_to_hsv(colour3(linear(p[0]), linear(p[1]), linear(p[2])));
        double diff = std::fabs(hsv.h - a);
        // The difference is taken around the circle, so hue 359 against angle 0 counts as 1.
        diff = std::min(diff, 360 - diff);
        EXPECT_LT(diff, 4.0) << "angle " << a;
        EXPECT_GT(hsv.s, 0.99);
        EXPECT_GT(hsv.v, 0.99);
    }
}

} // namespace
