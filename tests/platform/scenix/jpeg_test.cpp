/*
 * Tests the JPEG encoder and decoder. A round trip must keep the size, the channel count and the
 * pixels within a small mean error, and rows must run from the top. Bad input to either call must
 * raise std::runtime_error. Bad streams are made by cutting or overwriting a good encoding,
 * including one whose frame header is patched to declare a huge size.
 */
#include "scenix/jpeg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace scenix;

std::vector<std::uint8_t> smooth_image(int w, int h, int channels)
{
    std::vector<std::uint8_t> px(std::size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                px[(std::size_t(y) * w + x) * channels + c] = std::uint8_t(x * 150 / (w - 1) + c * 30 + y);
    return px;
}

double mean_abs_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

TEST(jpeg, round_trip_keeps_size_channels_and_pixels)
{
    struct case_t {
        int w, h, channels;
    };
    for (const case_t c : {case_t{33, 17, 1}, case_t{40, 24, 3}, case_t{1, 1, 3}}) {
        // The 1×1 case builds a 2-wide image to avoid dividing by zero, then keeps the first
        // w*h*channels bytes, which is the pixel at (0, 0).
        const auto pixels = smooth_image(std::max(c.w, 2), c.h, c.channels);
        std::vector<std::uint8_t> source(pixels.begin(), pixels.begin() + std::size_t(c.w) * c.h * c.channels);
        const blob_t data = jpeg_compress({c.w, c.h}, c.channels, source.data(), 95);
        ASSERT_GT(data.size(), 4u);
        // FF D8 is the JPEG start-of-image marker.
        EXPECT_EQ(data[0], 0xFF);
        EXPECT_EQ(data[1], 0xD8);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data.data()) % 64, 0u) << "blobs are 64-byte aligned";
        const jpeg_image_t image = jpeg_decompress(data);
        EXPECT_EQ(image.size, (math::vec2i{c.w, c.h}));
        EXPECT_EQ(image.channels, c.channels);
        ASSERT_EQ(image.pixels.size(), source.size());
        // At quality 95 the mean error must stay under 3 levels per byte.
        EXPECT_LT(mean_abs_difference(image.pixels, source), 3.0) << c.w << "x" << c.h << "x" << c.channels;
    }
}

TEST(jpeg, rows_run_from_the_top)
{
    // Top half black, bottom half white: the first decoded row must be dark.
    const int w = 16, h = 16;
    // Rows 0 to 7 are 0 and rows 8 to 15 are 255. Index w*(h-1) = 240 is the first pixel of the
    // last row.
    std::vector<std::uint8_t> px(w * h, 0);
    std::fill(px.begin() + w * h / 2, px.end(), 255);
    const jpeg_image_t image = jpeg_decompress(jpeg_compress({w, h}, 1, px.data(), 90));
    EXPECT_LT(image.pixels[0], 30);
    EXPECT_GT(image.pixels[std::size_t(w) * (h - 1)], 225);
}

TEST(jpeg, corrupt_or_truncated_data_throws)
{
    const auto pixels = smooth_image(64, 64, 3);
    const blob_t good = jpeg_compress({64, 64}, 3, pixels.data(), 90);

    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back(); // nothing
    bad.emplace_back(good.begin(), good.begin() + 2); // only the start marker
    bad.emplace_back(good.begin(), good.begin() + good.size() / 2); // cut in the scan
    bad.emplace_back(good.begin(), good.end() - 2); // no end marker
    bad.emplace_back(1000, 0x5A); // no JPEG at all
    {
        std::vector<std::uint8_t> header_garbage(good.begin(), good.end());
        // Bytes 2 to 39 are overwritten, so the start marker is kept but the segments after it are
        // destroyed.
        for (std::size_t i = 2; i < 40; ++i)
            header_garbage[i] = 0xEE;
        bad.push_back(header_garbage);
    }
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_THROW(jpeg_decompress(bad[i].data(), bad[i].size()), std::runtime_error) << "case " << i;
}

TEST(jpeg, declared_sizes_beyond_the_bound_are_refused_before_decoding)
{
    const auto pixels = smooth_image(8, 8, 1);
    blob_t data = jpeg_compress({8, 8}, 1, pixels.data(), 90);
    // Find the frame header (SOF0: FF C0, length, precision, height, width) and claim 65535 × 65535.
    std::size_t sof = 0;
    // The bound i + 8 < size keeps every byte up to sof + 8 inside the data. sof stays 0 if no
    // frame header is found, because the search starts at 2.
    for (std::size_t i = 2; i + 8 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // Bytes sof+5..sof+6 hold the height and sof+7..sof+8 the width; setting all four to FF gives
    // 65535 for each.
    for (std::size_t k = 5; k < 9; ++k)
        data[sof + k] = 0xFF;
    try {
        jpeg_decompress(data);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        // Only the "JPEG: " prefix of the message is checked.
        EXPECT_NE(std::string(e.what()).find("JPEG: "), std::string::npos);
    }
}

TEST(jpeg, compress_refuses_what_it_cannot_write)
{
    const std::vector<std::uint8_t> px(64 * 4, 0);
    struct case_t {
        math::vec2i size;
        int channels;
        const std::uint8_t* pixels;
        int quality;
    };
    // Expected refusals: 2 or 4 channels, a zero or negative size, a width of 70000, null pixels,
    // and quality 0 or 101. The round-trip test uses only 1 and 3 channels.
    const case_t cases[] = {
        {{8, 8}, 2, px.data(), 90}, {{8, 8}, 4, px.data(), 90},  {{0, 8}, 3, px.data(), 90},
        {{8, -1}, 3, px.data(), 90}, {{70000, 1}, 1, px.data(), 90}, {{8, 8}, 3, nullptr, 90},
        {{8, 8}, 3, px.data(), 0},   {{8, 8}, 3, px.data(), 101},
    };
    for (const auto& c : cases)
        EXPECT_THROW(jpeg_compress(c.size, c.channels, c.pixels, c.quality), std::runtime_error)
            << c.size[0] << "x" << c.size[1] << " channels " << c.channels << " quality " << c.quality;
}

} // namespace
