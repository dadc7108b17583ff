/*
 * Exercises the PNG reader and writer of image_io against files built byte by byte here and
 * against files made by external tools. make_png assembles the signature, IHDR, an optional PLTE
 * and tRNS chunk, one IDAT of zlib-compressed filter-0 rows and IEND, each through chunk, so tests
 * can pick the depth, the colour type and any damage. Files go to a scratch directory and come
 * back through read_png, which also checks the reported gamma; the returned pixel type index and
 * in-memory bytes are then compared. Failing reads must leave the output pointer, the gamma and
 * the count of open descriptors unchanged. The interop tests need ffmpeg and ImageMagick's convert
 * on the path.
 */
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// Writes the most significant byte first, as PNG stores lengths, dimensions and CRCs big-endian;
// 258 becomes 00 00 01 02.
void put_be32(bytes_t& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A chunk is its data length (type and CRC not counted), the four type letters, the data, then a
// CRC-32 of the type and data only.
void chunk(bytes_t& out, const char* type, const bytes_t& data)
{
    put_be32(out, std::uint32_t(data.size()));
    const bytes_t body = text_bytes(type) + data;
    out.insert(out.end(), body.begin(), body.end());
    // Starting crc32 from 0 gives zlib's standard CRC, taken over exactly the bytes in body, so
    // the length field is outside it.
    put_be32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A non-interlaced PNG of the given rows (each row's filter byte 0 is added here).
bytes_t make_png(int width, int height, int depth, int color_type, const bytes_t& rows, const bytes_t& extra_chunk = {})
{
    // The eight signature bytes put IHDR's length at offset 8, its type at 12, width and height at
    // 16 and 20, bit depth at 24, colour type at 25 and the interlace flag at 28, with IHDR's CRC
    // starting at 29; the tests below poke those offsets directly.
    bytes_t out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes_t ihdr;
    put_be32(ihdr, std::uint32_t(width));
    put_be32(ihdr, std::uint32_t(height));
    // Compression, filter and interlace method are all 0, so every file made here is
    // non-interlaced.
    ihdr.insert(ihdr.end(), {std::uint8_t(depth), std::uint8_t(color_type), 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    // Colour type 3 needs a palette; its two entries, black and white, make indices 0 and 1 valid.
    if (color_type == 3)
        chunk(out, "PLTE", bytes_t{0, 0, 0, 255, 255, 255});
    // Any extra bytes passed always go in as a tRNS chunk, placed before IDAT.
    if (!extra_chunk.empty())
        chunk(out, "tRNS", extra_chunk);
    // rows must hold height rows of equal length; for the 1 x 2 rgb case its 6 bytes give 3 per
    // row.
    const std::size_t row_bytes = rows.size() / std::size_t(height);
    bytes_t raw;
    for (int y = 0; y < height; ++y) {
        // Filter type 0 before each row means the row bytes are stored unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + std::ptrdiff_t(y * row_bytes), rows.begin() + std::ptrdiff_t((y + 1) * row_bytes));
    }
    // compressBound is the largest size compress2 can need; the buffer is then cut to the size
    // compress2 reports.
    bytes_t compressed(compressBound(uLong(raw.size())));
    uLongf size = uLongf(compressed.size());
    compress2(compressed.data(), &size, raw.data(), uLong(raw.size()), 9);
    compressed.resize(size);
    chunk(out, "IDAT", compressed);
    chunk(out, "IEND", {});
    return out;
}

// Every file read through here must report gamma 2.2, including those from make_png, which writes
// no gamma chunk.
any_image_t read_png(const std::string& path)
{
    any_image_t image;
    float gamma = 0;
    read_any_image(path, image, &gamma);
    EXPECT_EQ(gamma, 2.2f);
    return image;
}

// Counts the entries of /proc/self/fd, so it needs Linux; comparing the counts before and after a
// call shows descriptors left open.
int open_descriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The exact message expected when the file's layout matches none of the pixel types any_image can
// hold.
const std::string no_match =
    "png_reader_dynamic::read_image(): no matching image type between those of the given any_image and that of the file";

} // namespace

// PNG stores 16-bit samples big-endian, so file bytes 12 34 come back as 34 12; gray with alpha is
// widened to RGBA by repeating the gray sample, so 10, 200 becomes 10, 10, 10, 200.
TEST(png_reader, layouts_and_samples)
{
    const struct {
        const char* name;
        bytes_t file;
        std::size_t index;
        bytes_t expected; // pixel bytes in memory (16-bit little-endian)
    } cases[] = {
        {"gray 8", make_png(2, 1, 8, 0, {7, 250}), gray8_index, {7, 250}},
        {"gray 16, bytes 12 34", make_png(1, 1, 16, 0, {0x12, 0x34}), gray16_index, {0x34, 0x12}},
        {"rgb 8", make_png(1, 2, 8, 2, {1, 2, 3, 4, 5, 6}), rgb8_index, {1, 2, 3, 4, 5, 6}},
        {"rgb 8 with transparency chunk", make_png(1, 1, 8, 2, {1, 2, 3}, {0, 1, 0, 2, 0, 3}), rgb8_index, {1, 2, 3}},
        {"rgba 8", make_png(1, 1, 8, 6, {1, 2, 3, 4}), rgba8_index, {1, 2, 3, 4}},
        {"rgb 16", make_png(1, 1, 16, 2, {1, 2, 3, 4, 5, 6}), rgb16_index, {2, 1, 4, 3, 6, 5}},
        {"rgba 16", make_png(1, 1, 16, 6, {1, 2, 3, 4, 5, 6, 7, 8}), rgba16_index, {2, 1, 4, 3, 6, 5, 8, 7}},
        {"gray and alpha 8", make_png(1, 1, 8, 4, {10, 200}), rgba8_index, {10, 10, 10, 200}},
        {"gray and alpha 16", make_png(1, 1, 16, 4, {0x12, 0x34, 0xAB, 0xCD}), rgba16_index,
            {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xCD, 0xAB}},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so no case sees the previous one's data.
        write_file(dir.file("case.PNG"), c.file);
        const any_image_t image = read_png(dir.file("case.PNG"));
        EXPECT_EQ(image.index(), c.index);
        EXPECT_EQ(pixel_bytes(image), c.expected);
    }
}

// The system copy of libpng's pngtest.png must be interlaced (byte 28, IHDR's interlace flag, is
// 1); ImageMagick writes a non-interlaced 8-bit RGBA copy, and the reader must give identical
// bytes for both.
TEST(png_reader, interlaced_file_equals_its_deinterlaced_copy)
{
    const std::string interlaced = "/usr/share/doc/libpng-dev/examples/pngtest.png";
    ASSERT_TRUE(std::filesystem::exists(interlaced)) << "libpng-dev's pngtest.png is needed";
    const bytes_t file = read_file(interlaced);
    ASSERT_EQ(file[28], 1) << "pngtest.png is expected to be interlaced";
    scratch_dir dir;
    ASSERT_TRUE(run("convert " + interlaced + " -interlace none PNG32:" + dir.file("plain.png"))) << "ImageMagick is needed";
    ASSERT_EQ(read_file(dir.file("plain.png"))[28], 0);
    const any_image_t a = read_png(interlaced);
    const any_image_t b = read_png(dir.file("plain.png"));
    EXPECT_EQ(a.index(), std::size_t(rgba8_index));
    EXPECT_EQ(a.dimensions(), boost::gil::point_t(91, 69));
    EXPECT_EQ(pixel_bytes(a), pixel_bytes(b));
}

// Files under four bytes and non-PNG starts are caught by png_check_validity; damage further in
// and the 1 x 2000000 image are reported through the library's setjmp message; palette and 1- or
// 4-bit gray files fail the type match with no_match.
TEST(png_reader, refused_and_damaged_files)
{
    const bytes_t good = make_png(4, 4, 8, 2, bytes_t(48, 9));
    bytes_t bad_signature_tail = good;
    // Byte 5 lies past the first four signature bytes, and this case expects the library's message
    // rather than png_check_validity's.
    bad_signature_tail[5] = 'X';
    bytes_t bad_header_crc = good;
    // Byte 29 is the first byte of IHDR's CRC.
    bad_header_crc[29] ^= 0xFF;
    // IEND takes the last 12 bytes, so cutting 20 also removes IDAT's 4-byte CRC and the last 4
    // bytes of its data.
    const bytes_t truncated(good.begin(), good.end() - 20);
    const std::string library = "png_get_file_size: fail to call setjmp()";
    const struct {
        const char* name;
        bytes_t file;
        std::string message;
    } cases[] = {
        {"shorter than 4 bytes", {0x89, 'P'}, "png_check_validity: fail to read file"},
        {"a JPEG file", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, "png_check_validity: invalid png file"},
        {"signature tail wrong", bad_signature_tail, library},
        {"header checksum wrong", bad_header_crc, library},
        {"image data cut short", truncated, library},
        {"palette", make_png(2, 1, 8, 3, {0, 1}), no_match},
        {"1-bit gray", make_png(8, 1, 1, 0, {0xA5}), no_match},
        {"4-bit gray", make_png(2, 1, 4, 0, {0x12}), no_match},
        {"larger than the limit", make_png(1, 2000000, 8, 0, bytes_t(2000000, 0)), library},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("bad.png"), c.file);
        // Counted after the file is written, so only descriptors opened by read_image can change
        // it.
        const int descriptors = open_descriptors();
        boost::shared_ptr<any_image_t> out;
        // Set to 3 so that still seeing 3 afterwards shows the failed read did not write it.
        float gamma = 3;
        EXPECT_TRUE(fails_with([&] { read_image(dir.file("bad.png"), out, &gamma); }, c.message));
        EXPECT_FALSE(out);
        EXPECT_EQ(gamma, 3);
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

// Every input type is written as an 8-bit file, with the colour type chosen by channel count, and
// is read back to check the conversion.
TEST(png_writer, writes_8_bit_files_by_channel_count)
{
    auto raw = [](const auto& values) {
        // values binds to a whole array, so sizeof gives its byte size, e.g. 8 for the four uint16
        // values of rgba16.
        bytes_t b(sizeof values);
        std::memcpy(b.data(), values, sizeof values);
        return b;
    };
    // 16-bit values become v / 257 rounded to nearest: 32768 gives 127.5, rounded to 128, while
    // 128 and 129 fall either side of 0.5, giving 0 and 1.
    const std::uint16_t rgba16[] = {65535, 32768, 128, 129};
    // 0.5 * 255 = 127.5 rounds to 128; 1.2 and -0.1 clamp to 255 and 0.
    const float gray32f[] = {0.5f, 1.0f, 1.2f, -0.1f};
    // Written with colour type 6, so an alpha of 255 is added on output.
    const std::uint8_t rgbe8[] = {128, 64, 0, 129};
    const std::uint16_t gray16[] = {65535, 0};
    const std::uint16_t rgb16f[] = {0x3C00, 0x3800, 0}; // half 1, 0.5, 0
    const struct {
        const char* name;
        any_image_t image;
        int color_type;
        std::size_t index;
        bytes_t expected;
    } cases[] = {
        {"rgba16", image_from_bytes<rgba16_pixel_t>(1, 1, raw(rgba16)), 6, rgba8_index, {255, 128, 0, 1}},
        // Values outside [0, 1] saturate.
        {"gray32f", image_from_bytes<gray32f_pixel_t>(4, 1, raw(gray32f)), 0, gray8_index, {128, 255, 255, 0}},
        {"rgbe8", image_from_bytes<rgbe8_pixel_t>(1, 1, raw(rgbe8)), 6, rgba8_index, {255, 128, 0, 255}},
        {"gray16", image_from_bytes<gray16_pixel_t>(2, 1, raw(gray16)), 0, gray8_index, {255, 0}},
        {"rgb16f", image_from_bytes<rgb16f_pixel_t>(1, 1, raw(rgb16f)), 2, rgb8_index, {255, 128, 0}},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.png");
        write_image(path, boost::make_shared<any_image_t>(c.image), 10);
        const bytes_t file = read_file(path);
        // Ensures bytes 24 and 25, IHDR's bit depth and colour type, exist before they are read.
        ASSERT_GT(file.size(), 26u);
        EXPECT_EQ(file[24], 8);            // bit depth
        EXPECT_EQ(file[25], c.color_type); // colour type
        const any_image_t back = read_png(path);
        EXPECT_EQ(back.index(), c.index);
        EXPECT_EQ(pixel_bytes(back), c.expected);
    }
    // A view of zero width is refused by the library; nothing is left behind.
    const any_image_t empty(rgb8_image_t(0, 3));
    EXPECT_TRUE(fails_with([&] { write_image(dir.file("empty.png"), boost::make_shared<any_image_t>(empty), 0); },
        "png_write_initialize: fail to call setjmp(png_jmpbuf())"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

// Random RGBA is written by this library and decoded by ffmpeg, then the same bytes are encoded by
// ImageMagick at 8 and 16 bits and decoded here; both directions must reproduce the source
// exactly.
TEST(png_interop, independent_decoders_and_encoders_agree)
{
    scratch_dir dir;
    const int width = 23, height = 9;
    const bytes_t rgba = random_bytes(std::size_t(width * height * 4), 41);
    const any_image_t image = image_from_bytes<rgba8_pixel_t>(width, height, rgba);
    write_image(dir.file("ours.png"), boost::make_shared<any_image_t>(image), 0);
    // ffmpeg's rawvideo rgba output is the decoded pixels with no header, so it must equal the
    // source bytes one for one.
    ASSERT_TRUE(run("ffmpeg -y -i " + dir.file("ours.png") + " -f rawvideo -pix_fmt rgba " + dir.file("ours.raw"))) << "ffmpeg is needed";
    EXPECT_EQ(read_file(dir.file("ours.raw")), rgba);

    // ImageMagick's files: 8-bit RGBA and 16-bit RGB from the same source.
    write_file(dir.file("source.pam"), pnm_bytes(width, height, 4, rgba));
    ASSERT_TRUE(run("convert " + dir.file("source.pam") + " PNG32:" + dir.file("magick.png"))) << "ImageMagick is needed";
    EXPECT_EQ(pixel_bytes(read_png(dir.file("magick.png"))), rgba);
    // -alpha off with PNG48 forces 16-bit RGB, which the reader must keep as rgb16.
    ASSERT_TRUE(run("convert " + dir.file("source.pam") + " -alpha off PNG48:" + dir.file("magick48.png")));
    const any_image_t wide = read_png(dir.file("magick48.png"));
    ASSERT_EQ(wide.index(), std::size_t(rgb16_index));
    const bytes_t wide_bytes = pixel_bytes(wide);
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            // Reassembles each sample low byte first, as pixel_bytes holds 16-bit samples
            // little-endian.
            const std::uint16_t v = std::uint16_t(wide_bytes[std::size_t((i * 3 + c) * 2)] | wide_bytes[std::size_t((i * 3 + c) * 2 + 1)] << 8);
            // Each 16-bit sample must be the 8-bit source times 257, the byte repeated: 255 gives
            // 65535 and 1 gives 257 (0x0101).
            ASSERT_EQ(v, rgba[std::size_t(i * 4 + c)] * 257) << i << ", " << c;
        }
}
