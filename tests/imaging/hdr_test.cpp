/*
 * Tests Radiance HDR writing and reading through the image front end and the reader and writer
 * classes. The writer checks cover the exact header and shared-exponent bytes made from float
 * layouts, byte-exact rgbe8 round trips at flat and run-length widths, and the packets of the
 * single-scanline encoder. The reader checks cover the new run-length form, the flat form and the
 * old run codes, how the resolution line is taken, exact error messages on broken files with the
 * outputs left untouched, and the view checks in apply. Two tests exchange files with
 * ImageMagick's convert in both directions.
 */
#include "imaging/file_mgr.h"
#include "imaging/hdr_reader.h"
#include "imaging/hdr_writer.h"
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// The exact prefix the writer emits before the resolution line.
const std::string written_header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

// Reads into a value with a gamma sentinel of -1, so the caller can check that gamma was set.
any_image_t read_hdr(const std::string& path, float* gamma = nullptr)
{
    any_image_t image;
    float g = -1;
    read_any_image(path, image, &g);
    if (gamma)
        *gamma = g;
    return image;
}

// Builds the smallest accepted file: signature, blank line and resolution line with no FORMAT
// line, followed by the raw data.
bytes_t flat_file(int width, int height, const bytes_t& pixels)
{
    return text_bytes("#?RADIANCE\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n") + pixels;
}

// Float pixels: each written pixel's four bytes.
struct float_case {
    const char* name;
    // Picks the built layout: rgb32f_index, gray32f_index, or anything else as rgba32f.
    int index;
    std::vector<float> channels;
    bytes_t expected;
};

} // namespace

TEST(hdr_writer, float_pixels_encode_to_shared_exponent_bytes_after_the_exact_header)
{
    // For (1, 0.5, 0.25) the largest channel is 1 = 0.5 x 2^1, so the exponent byte is 1 + 128 =
    // 129 and each mantissa is v x 256 / 2, giving 128, 64, 32. Gray 0.5 = 0.5 x 2^0 gives
    // exponent 128 and mantissa 128 in all three colours. A largest channel below 1e-32 writes all
    // zeros.
    const float_case cases[] = {
        {"rgb32f (1, 0.5, 0.25)", rgb32f_index, {1.0f, 0.5f, 0.25f}, {128, 64, 32, 129}},
        {"rgb32f black", rgb32f_index, {0, 0, 0}, {0, 0, 0, 0}},
        {"rgb32f below 1e-32", rgb32f_index, {1e-33f, 0, 5e-33f}, {0, 0, 0, 0}},
        {"gray32f 0.5 fills all colours", gray32f_index, {0.5f}, {128, 128, 128, 128}},
        {"rgba32f ignores alpha", rgba32f_index, {1.0f, 0.5f, 0.25f, 0.0f}, {128, 64, 32, 129}},
        {"rgb32f negative channel counts as 0", rgb32f_index, {1.0f, -0.5f, 0.25f}, {128, 0, 32, 129}},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes_t raw(c.channels.size() * sizeof(float));
        std::memcpy(raw.data(), c.channels.data(), raw.size());
        any_image_t image = c.index == rgb32f_index ? image_from_bytes<rgb32f_pixel_t>(1, 1, raw)
            : c.index == gray32f_index              ? image_from_bytes<gray32f_pixel_t>(1, 1, raw)
                                                    : image_from_bytes<rgba32f_pixel_t>(1, 1, raw);
        const std::string path = dir.file("pixel.hdr");
        // A 1-pixel row is below the run-length width, so the four bytes follow the resolution
        // line directly.
        write_view(path, boost::gil::view(image), 90);
        EXPECT_EQ(read_file(path), text_bytes(written_header + "-Y 1 +X 1\n") + c.expected);
    }
}

TEST(hdr_writer, rgbe8_round_trips_byte_exact_in_flat_and_run_length_widths)
{
    scratch_dir dir;
    // Widths below 8 are flat and 8 and up use run-length form. 130 and 300 exceed the 127 that a
    // run packet's count (128 + n) can carry.
    for (int width : {1, 7, 8, 9, 130, 300}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 5;
        // The data is random but seeded by the width, so each width sees the same data on every
        // run.
        bytes_t pixels = random_bytes(std::size_t(width * height * 4), unsigned(width));
        // Long runs, so that run packets are written as well as literal ones.
        for (int x = 0; x < width / 2; ++x)
            pixels[std::size_t(4 * width + 4 * x)] = 77;
        // Rows that start like a run-length scanline: (2, 2, <128, ..) and (2, 2, >=128, ..).
        const std::uint8_t starts[][4] = {{2, 2, 0, 1}, {2, 2, 0x80, 7}, {2, 2, 2, 2}};
        for (int row = 0; row < 3; ++row)
            std::memcpy(&pixels[std::size_t(row * width * 4)], starts[row], 4);
        // Flat scanlines cannot carry the old run code (1, 1, 1, n), which no encoder makes.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pixels[i] == 1 && pixels[i + 1] == 1 && pixels[i + 2] == 1)
                pixels[i] = 3;
        const any_image_t image = image_from_bytes<rgbe8_pixel_t>(width, height, pixels);
        const std::string path = dir.file("round.hdr");
        // const_cast only because view needs a non-const image. The image is not changed.
        write_view(path, boost::gil::view(const_cast<any_image_t&>(image)), 0);
        float gamma = 0;
        const any_image_t back = read_hdr(path, &gamma);
        EXPECT_EQ(back.index(), std::size_t(rgbe8_index));
        EXPECT_EQ(gamma, 1.0f);
        EXPECT_EQ(back.dimensions(), image.dimensions());
        // The read-back bytes must match the source exactly, including the rows crafted above.
        EXPECT_EQ(pixel_bytes(back), pixels);
    }
}

TEST(hdr_writer, run_length_scanlines_use_run_and_literal_packets)
{
    // A row of 10 equal pixels whose exponents differ: each component is one packet.
    bytes_t line;
    for (int x = 0; x < 10; ++x)
        line.insert(line.end(), {5, 5, 5, std::uint8_t(x)});
    bytes_t encoded;
    encode_hdr_rle_scanline(line.data(), 10, encoded);
    // Two marker bytes 2, 2 come first, then the width as high and low byte (0, 10). R, G and B
    // are each a run packet 128 + 10 followed by the value 5. E is a literal packet of count 10
    // followed by the exponents 0..9.
    const bytes_t expected = {2, 2, 0, 10, 128 + 10, 5, 128 + 10, 5, 128 + 10, 5, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(encoded, expected);
}

TEST(hdr_reader, reads_run_length_and_flat_forms)
{
    scratch_dir dir;
    struct form_case {
        const char* name;
        int width, height;
        bytes_t data;
        bytes_t expected;
    };
    // Concatenates n copies of one four-byte pixel.
    auto repeat = [](std::initializer_list<std::uint8_t> pixel, int n) {
        bytes_t out;
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), pixel);
        return out;
    };
    // In the first case the component streams are: R is run 136 = 8 of 9, G is literal 8 carrying
    // 1..8, B is a run of 8 zeros, E is a run of 8 of 128, which gives pixels (9, k, 0, 128). In
    // the old form, (1, 1, 1, n) repeats the previous pixel n times, and a following run code
    // shifts its count by 8 bits. The chained case therefore gives 1 + 1 + 256 = 258 copies before
    // the 42 literal pixels, and a leading run code has only zeros to copy.
    const form_case cases[] = {
        {"new form, runs and literals", 8, 1,
            {2, 2, 0, 8, 136, 9, 8, 1, 2, 3, 4, 5, 6, 7, 8, 136, 0, 136, 128},
            {9, 1, 0, 128, 9, 2, 0, 128, 9, 3, 0, 128, 9, 4, 0, 128, 9, 5, 0, 128, 9, 6, 0, 128, 9, 7, 0, 128, 9, 8, 0, 128}},
        // A length below the width leaves the rest of the row as the previous row (zero here).
        {"new form, short length", 8, 1, {2, 2, 0, 2, 130, 1, 130, 2, 130, 3, 130, 4},
            repeat({1, 2, 3, 4}, 2) + repeat({0, 0, 0, 0}, 6)},
        // The high bit of the third byte marks a flat scanline.
        {"flat, 2 2 with high bit", 8, 1, repeat({2, 2, 0x80, 1}, 8), repeat({2, 2, 0x80, 1}, 8)},
        // Below 8 pixels there is no run-length form.
        {"flat, narrow", 2, 1, {2, 2, 0, 1, 2, 2, 0, 1}, {2, 2, 0, 1, 2, 2, 0, 1}},
        {"old form run", 4, 1, {9, 8, 7, 6, 1, 1, 1, 3}, repeat({9, 8, 7, 6}, 4)},
        // A second run code multiplies by 256: 1 + (1 << 8) pixels, cut at the row's end.
        {"old form chained run", 300, 1, bytes_t{9, 8, 7, 6, 1, 1, 1, 1, 1, 1, 1, 1} + repeat({4, 4, 4, 4}, 42),
            repeat({9, 8, 7, 6}, 258) + repeat({4, 4, 4, 4}, 42)},
        {"old form run first", 2, 1, {1, 1, 1, 2}, repeat({0, 0, 0, 0}, 2)},
        // New-form rows must be exactly read: the second row starts right after the first.
        {"two new-form rows", 8, 2, {2, 2, 0, 8, 136, 1, 136, 2, 136, 3, 136, 4, 2, 2, 0, 8, 136, 5, 136, 6, 136, 7, 136, 8},
            repeat({1, 2, 3, 4}, 8) + repeat({5, 6, 7, 8}, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("form.hdr");
        // Every case uses the minimal header, so the data starts right after the resolution line.
        write_file(path, flat_file(c.width, c.height, c.data));
        const any_image_t image = read_hdr(path);
        EXPECT_EQ(image.dimensions(), boost::gil::point_t(c.width, c.height));
        EXPECT_EQ(pixel_bytes(image), c.expected);
    }
}

TEST(hdr_reader, resolution_line_gives_rows_then_columns_whatever_the_axis_tokens)
{
    scratch_dir dir;
    const std::string path = dir.file("axes.hdr");
    // The first number (20) is taken as the height even though its token is +X, giving width 10
    // and height 20. The EXPOSURE line is passed over, and 200 pixels of data fit either reading.
    write_file(path, text_bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1\n\n+X 20 -Y 10\n") + bytes_t(20 * 10 * 4, 7));
    EXPECT_EQ(read_hdr(path).dimensions(), boost::gil::point_t(10, 20));
    // Here +Y 10 is read as the height, and the size follows the numbers' order as before.
    write_file(path, text_bytes("#?RADIANCE\n\n+Y 10 +X 20\n") + bytes_t(20 * 10 * 4, 7));
    EXPECT_EQ(read_hdr(path).dimensions(), boost::gil::point_t(20, 10));
}

TEST(hdr_reader, broken_files_fail_with_their_message_and_leave_the_image)
{
    // Four data bytes, one flat pixel, so cases fail on the header rather than the data.
    const bytes_t four = {1, 2, 3, 4};
    const struct {
        const char* name;
        bytes_t file;
        const char* message;
    } cases[] = {
        {"empty file", {}, "hdr_reader: failed to open file"},
        {"carriage returns", text_bytes("#?RADIANCE\r\n\r\n-Y 1 +X 1\r\n") + four, "hdr_reader: failed to open file"},
        {"other signature", text_bytes("#?RGBE\n\n-Y 1 +X 1\n") + four, "hdr_reader: failed to open file"},
        {"signature only", text_bytes("#?RADIANCE"), "hdr_reader: broken file"},
        {"no blank line", text_bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), "hdr_reader: broken file"},
        {"resolution without line feed", text_bytes("#?RADIANCE\n\n-Y 1 +X 1"), "hdr_reader: broken file"},
        {"zero height", text_bytes("#?RADIANCE\n\n-Y 0 +X 1\n") + four, "hdr_reader: invalid resolution line"},
        {"negative width", text_bytes("#?RADIANCE\n\n-Y 1 +X -1\n") + four, "hdr_reader: invalid resolution line"},
        {"not numbers", text_bytes("#?RADIANCE\n\n-Y a +X b\n") + four, "hdr_reader: invalid resolution line"},
        {"one number", text_bytes("#?RADIANCE\n\n-Y 1\n") + four, "hdr_reader: invalid resolution line"},
        {"overflowing number", text_bytes("#?RADIANCE\n\n-Y 99999999999999999999 +X 1\n") + four,
            "hdr_reader: invalid resolution line"},
        {"size beyond the limit", text_bytes("#?RADIANCE\n\n-Y 2000000 +X 2000000\n") + four,
            "hdr_reader: invalid resolution line"},
        // The data could not hold the rows: refused before anything is allocated.
        {"huge size for a tiny file", text_bytes("#?RADIANCE\n\n-Y 16000 +X 16000\n") + four, "hdr_reader: broken file"},
        {"flat data cut short", text_bytes("#?RADIANCE\n\n-Y 2 +X 2\n") + bytes_t(12, 5),
            "hdr_read_view: unexpected end of pixel data"},
        {"run-length data cut short", text_bytes("#?RADIANCE\n\n-Y 1 +X 8\n") + bytes_t{2, 2, 0, 8, 136, 1, 136},
            "hdr_read_view: unexpected end of pixel data"},
        {"literal running past the data", text_bytes("#?RADIANCE\n\n-Y 1 +X 8\n") + bytes_t{2, 2, 0, 8, 8, 1, 2},
            "hdr_read_view: unexpected end of pixel data"},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("broken.hdr");
        write_file(path, c.file);
        boost::shared_ptr<any_image_t> out;
        float gamma = 3.0f;
        // The message must match the case's text, and the sentinels after the call show that out
        // and gamma stay untouched.
        EXPECT_TRUE(fails_with([&] { read_image(path, out, &gamma); }, c.message));
        EXPECT_FALSE(out);
        EXPECT_EQ(gamma, 3.0f);
    }
}

TEST(hdr_reader, apply_checks_the_view)
{
    scratch_dir dir;
    const std::string path = dir.file("view.hdr");
    write_file(path, flat_file(2, 1, bytes_t(8, 1)));
    // The file is 2 x 1, so a 3 x 1 view fails on size. The rgba8 view below is the right size but
    // the wrong type.
    rgbe8_image_t wrong_size(3, 1);
    EXPECT_TRUE(fails_with([&] { hdr_reader(file_mgr(path.c_str(), "rb")).apply(any_image_view_t(boost::gil::view(wrong_size))); },
        "hdr_read_view: input view size does not match HDR file size"));
    rgba8_image_t wrong_type(2, 1);
    EXPECT_TRUE(fails_with([&] { hdr_reader(file_mgr(path.c_str(), "rb")).apply(any_image_view_t(boost::gil::view(wrong_type))); },
        "hdr_read_view: input view type is incompatible with the image type"));
}

// Decoded linear value of an rgbe8 channel as Radiance defines it.
static double rgbe_value(std::uint8_t mantissa, std::uint8_t exponent)
{
    // Equivalent to (m + 0.5) / 256 x 2^(e - 128). For example m = 128, e = 129 gives 128.5 x 2^-7
    // ≈ 1.0039, and exponent 0 is black whatever the mantissa.
    return exponent == 0 ? 0.0 : (mantissa + 0.5) * std::ldexp(1.0, exponent - 136);
}

TEST(hdr_interop, imagemagick_files_read_back_equal_to_the_source)
{
    scratch_dir dir;
    const int width = 40, height = 6;
    // A portable float map (rows bottom-up) with smooth values and a few long runs.
    std::vector<float> source(std::size_t(width * height * 3));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                source[std::size_t((y * width + x) * 3 + c)] = x < 10 ? 0.75f : 0.01f + 0.3f * float(x * (c + 1) + y) / float(width);
    // A negative scale in a float map marks little-endian data. Rows are stored bottom-up, so the
    // loop emits the last source row first and image row 0 matches source row 0.
    bytes_t pfm = text_bytes("PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n");
    for (int y = height - 1; y >= 0; --y) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&source[std::size_t(y * width * 3)]);
        pfm.insert(pfm.end(), p, p + width * 3 * sizeof(float));
    }
    write_file(dir.file("source.pfm"), pfm);
    ASSERT_TRUE(run("convert " + dir.file("source.pfm") + " " + dir.file("magick.hdr"))) << "ImageMagick's convert is needed";

    const any_image_t image = read_hdr(dir.file("magick.hdr"));
    ASSERT_EQ(image.dimensions(), boost::gil::point_t(width, height));
    const bytes_t pixels = pixel_bytes(image);
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            const float expected = source[std::size_t(i * 3 + c)];
            const double got = rgbe_value(pixels[std::size_t(i * 4 + c)], pixels[std::size_t(i * 4 + 3)]);
            // Each channel is decoded with its pixel's shared exponent, at byte 3.
            ASSERT_NEAR(got, expected, 0.75 / 128) << "pixel " << i << " channel " << c;
        }
}

TEST(hdr_interop, imagemagick_reads_our_run_length_files)
{
    scratch_dir dir;
    const int width = 37, height = 4;
    std::vector<float> source(std::size_t(width * height * 3));
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = i % 7 < 3 ? 0.5f : float(i % 11) / 16.0f;
    bytes_t raw(source.size() * sizeof(float));
    std::memcpy(raw.data(), source.data(), raw.size());
    const any_image_t image = image_from_bytes<rgb32f_pixel_t>(width, height, raw);
    write_view(dir.file("ours.hdr"), boost::gil::view(const_cast<any_image_t&>(image)), 0);
    ASSERT_TRUE(run("convert " + dir.file("ours.hdr") + " -endian LSB -depth 32 -define quantum:format=floating-point "
        + dir.file("back.pfm")))
        << "ImageMagick's convert is needed";
    const bytes_t pfm = read_file(dir.file("back.pfm"));
    ASSERT_GT(pfm.size(), std::size_t(width * height * 12));
    // The float map's header length is not fixed, so the pixel data is found by counting back from
    // the end.
    const std::size_t start = pfm.size() - std::size_t(width * height * 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) {
            float got;
            // The float map is bottom-up, so image row y is stored as file row height - 1 - y.
            std::memcpy(&got, &pfm[start + std::size_t(((height - 1 - y) * width * 3 + x) * 4)], 4);
            ASSERT_NEAR(got, source[std::size_t(y * width * 3 + x)], 1.0 / 128) << "row " << y << " value " << x;
        }
}
