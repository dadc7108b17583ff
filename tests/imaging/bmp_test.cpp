/*
 * Tests the BMP reader and writer through the format-neutral image front end. Hand-built files
 * with the 40-byte or 12-byte header check row padding, bottom-up and top-down order, and
 * bit-field masks. Malformed files must fail with a fixed message and leave the caller's image and
 * gamma as they were. The writer's header and byte layout are checked field by field, and where
 * ImageMagick's convert can run, files must pass both ways between it and this code unchanged.
 */
#include "imaging/bmp_reader.h"
#include "imaging/file_mgr.h"
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// A bitmap with the 40-byte information header; `pixels` are the stored rows.
bytes_t info_bitmap(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, const bytes_t& pixels,
    std::uint32_t offset = 54, const bytes_t& between = {})
{
    // File header: magic, then a size and a reserved word left 0, then the pixel data offset; 54
    // is the 14 file-header bytes plus the 40-byte info header.
    bytes_t out = {'B', 'M'};
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    put_le(out, offset, 4);
    put_le(out, 40, 4);
    // Width and height go in as the bit pattern of signed values, so a negative height keeps its
    // two's-complement form.
    put_le(out, std::uint32_t(width), 4);
    put_le(out, std::uint32_t(height), 4);
    put_le(out, 1, 2);
    put_le(out, std::uint32_t(bits), 2);
    put_le(out, compression, 4);
    // The five remaining 4-byte fields of the info header stay zero.
    for (int i = 0; i < 5; ++i)
        put_le(out, 0, 4);
    // `between` lands right after the 54 header bytes, where bit-field masks sit when the offset
    // is raised to 66 (54 plus three 4-byte masks).
    return out + between + pixels;
}

// A bitmap with the 12-byte core header.
bytes_t core_bitmap(int width, int height, int bits, const bytes_t& pixels)
{
    bytes_t out = {'B', 'M'};
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    // Pixel data at 26: the 14 file-header bytes plus the 12-byte core header, whose width and
    // height are 2-byte fields.
    put_le(out, 26, 4);
    put_le(out, 12, 4);
    put_le(out, std::uint32_t(width), 2);
    put_le(out, std::uint32_t(height), 2);
    put_le(out, 1, 2);
    put_le(out, std::uint32_t(bits), 2);
    return out + pixels;
}

// Gamma is handed back only when the caller asks for it.
any_image_t read_bmp(const std::string& path, float* gamma = nullptr)
{
    any_image_t image;
    float g = 0;
    read_any_image(path, image, &g);
    if (gamma)
        *gamma = g;
    return image;
}

} // namespace

TEST(bmp_reader, decodes_rows_padding_orientation_and_bit_fields)
{
    // 3 x 2, 24 bits: rows of 9 bytes and 3 padding bytes, bottom row first.
    const bytes_t rows24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    // Stored bottom-up, so the second stored row is the top row, and each stored blue, green, red
    // triple comes out as red, green, blue.
    const bytes_t top_first = {13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7};
    // With a negative height the first stored row is already the top one.
    const bytes_t bottom_first = {3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17};
    // 32 bits, default masks: bytes 33 22 11 00 give red 0x11, green 0x22, blue 0x33.
    const bytes_t word = {0x33, 0x22, 0x11, 0x00};
    // Bit fields red 0x7C00, green 0x3E0, blue 0x1F (5 bits each): blue 31 becomes 248.
    bytes_t masks;
    put_le(masks, 0x7C00, 4);
    put_le(masks, 0x3E0, 4);
    put_le(masks, 0x1F, 4);
    bytes_t field_pixel;
    // Red 16, green 1 and blue 31 in 5-bit fields expand to 128, 8 and 248, each shifted left by
    // 3.
    put_le(field_pixel, (16u << 10) | (1u << 5) | 31u, 4);
    // A 10-bit field keeps its top 8 bits.
    bytes_t wide_masks;
    put_le(wide_masks, 0x3FF00000, 4);
    put_le(wide_masks, 0xFFC00, 4);
    put_le(wide_masks, 0x3FF, 4);
    bytes_t wide_pixel;
    // Red 0x3FF keeps its top 8 bits as 255, green 0x200 gives 0x80 = 128, and blue 3 gives 0.
    put_le(wide_pixel, (0x3FFu << 20) | (0x200u << 10) | 0x3u, 4);

    // Each case gives the file, its size and the expected top-down RGB bytes. In the 1-pixel-wide
    // case, 7 bytes hold two 3-byte rows and one pad, so the last row's padding may be missing.
    const struct {
        const char* name;
        bytes_t file;
        int width, height;
        bytes_t expected;
    } cases[] = {
        {"24 bits, padded rows, bottom-up", info_bitmap(3, 2, 24, 0, rows24), 3, 2, top_first},
        {"24 bits, negative height is top-down", info_bitmap(3, -2, 24, 0, rows24), 3, 2, bottom_first},
        {"24 bits, 4 wide has no padding", info_bitmap(4, 1, 24, 0, bytes_t{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 4, 1,
            {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"24 bits, last row padding missing", info_bitmap(1, 2, 24, 0, bytes_t{1, 2, 3, 0, 4, 5, 6}), 1, 2, {6, 5, 4, 3, 2, 1}},
        {"core header, 24 bits", core_bitmap(3, 2, 24, rows24), 3, 2, top_first},
        {"32 bits, default masks", info_bitmap(1, 1, 32, 0, word), 1, 1, {0x11, 0x22, 0x33}},
        {"32 bits, 5-bit fields", info_bitmap(1, 1, 32, 3, field_pixel, 66, masks), 1, 1, {128, 8, 248}},
        {"32 bits, 10-bit fields", info_bitmap(1, 1, 32, 3, wide_pixel, 66, wide_masks), 1, 1, {255, 128, 0}},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one path, overwriting the previous file.
        const std::string path = dir.file("case.bmp");
        write_file(path, c.file);
        float gamma = 0;
        const any_image_t image = read_bmp(path, &gamma);
        // Every accepted layout comes back as 8-bit RGB with gamma 2.2.
        EXPECT_EQ(image.index(), std::size_t(rgb8_index));
        EXPECT_EQ(gamma, 2.2f);
        EXPECT_EQ(image.dimensions(), boost::gil::point_t(c.width, c.height));
        EXPECT_EQ(pixel_bytes(image), c.expected);
    }
}

TEST(bmp_reader, refused_files_fail_with_their_message_before_allocating)
{
    bytes_t v5_header = info_bitmap(2, 2, 24, 0, bytes_t(16, 0));
    // Byte 14 is the low byte of the info header size; 124 marks a larger header version, which is
    // refused.
    v5_header[14] = 124;
    bytes_t zero_planes = info_bitmap(1, 1, 24, 0, bytes_t(4, 0));
    // Byte 26 (14 + size + width + height) is the low byte of the plane count.
    zero_planes[26] = 0;
    // Overruns get different messages. A 3 x 2 image needs 24 bytes of rows and has only 20, so
    // the file is too short, while 60000 x 60000 and a height of INT32_MIN are refused as invalid
    // sizes. A pixel offset of 58 or 0 leaves no room for the 12 mask bytes after the 54-byte
    // header.
    const struct {
        const char* name;
        bytes_t file;
        const char* message;
    } cases[] = {
        {"not a bitmap", text_bytes("GIF89a, certainly not a bitmap file"), "bmp_read: invalid header"},
        {"too short for any header", bytes_t{'B', 'M', 0, 0}, "bmp_read: invalid header"},
        {"larger header version", v5_header, "bmp_read: invalid header"},
        {"zero planes", zero_planes, "bmp_read: invalid biPlanes in header"},
        {"8-bit palette", info_bitmap(1, 1, 8, 0, bytes_t(4, 0)), "bmp_read: bitcount not supported"},
        {"16 bits", info_bitmap(1, 1, 16, 0, bytes_t(4, 0)), "bmp_read: bitcount not supported"},
        {"core header, 8 bits", core_bitmap(1, 1, 8, bytes_t(4, 0)), "bmp_read: bitcount not supported"},
        {"rows beyond the file", info_bitmap(3, 2, 24, 0, bytes_t(20, 0)), "bmp_read: file too short for its image size"},
        {"huge size, tiny file", info_bitmap(60000, 60000, 24, 0, bytes_t(4, 0)), "bmp_read: invalid image size"},
        {"smallest negative height", info_bitmap(1, INT32_MIN, 24, 0, bytes_t(4, 0)), "bmp_read: invalid image size"},
        {"offset beyond the file", info_bitmap(1, 1, 24, 0, bytes_t(4, 0), 0x7FFFFFF0), "bmp_read: file too short for its image size"},
        {"bit fields before the header end", info_bitmap(1, 1, 32, 3, bytes_t(16, 0), 58), "bmp_read: invalid bit-field offset"},
        {"bit fields at offset 0", info_bitmap(1, 1, 32, 3, bytes_t(4, 0), 0), "bmp_read: invalid bit-field offset"},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.bmp");
        write_file(path, c.file);
        // The image starts as 2 x 3 16-bit RGBA and gamma as 5, so the checks below can show that
        // a refused read changed neither.
        any_image_t image(rgba16_image_t(2, 3));
        float gamma = 5;
        EXPECT_TRUE(fails_with([&] { read_any_image(path, image, &gamma); }, c.message));
        EXPECT_EQ(image.index(), std::size_t(rgba16_index));
        EXPECT_EQ(image.dimensions(), boost::gil::point_t(2, 3));
        EXPECT_EQ(gamma, 5);
    }
}

TEST(bmp_reader, apply_checks_the_view)
{
    scratch_dir dir;
    const std::string path = dir.file("view.bmp");
    write_file(path, info_bitmap(1, 1, 24, 0, bytes_t(4, 0)));
    rgb8_image_t wrong_size(2, 1);
    // apply reads into the caller's view, which must match the file's 1 x 1 size and its 8-bit RGB
    // type; each view here breaks one of the two.
    EXPECT_TRUE(fails_with([&] { bmp_reader(file_mgr(path.c_str(), "rb")).apply(any_image_view_t(boost::gil::view(wrong_size))); },
        "bmp_read_view: input view size does not match BMP file size"));
    rgba8_image_t wrong_type(1, 1);
    EXPECT_TRUE(fails_with([&] { bmp_reader(file_mgr(path.c_str(), "rb")).apply(any_image_view_t(boost::gil::view(wrong_type))); },
        "bmp_read_view: input view type is incompatible with the image type"));
}

TEST(bmp_writer, writes_the_header_rows_and_converted_pixels)
{
    scratch_dir dir;
    // 5 x 2: rows of 15 bytes and 1 padding byte; bfSize 2 x 16 + 54 = 86.
    const bytes_t pixels = random_bytes(5 * 2 * 3, 5);
    const any_image_t image = image_from_bytes<rgb8_pixel_t>(5, 2, pixels);
    const std::string path = dir.file("out.BMP");
    // The upper-case extension still selects the BMP writer, as the 86-byte size below shows.
    write_image(path, boost::make_shared<any_image_t>(image), 0);
    const bytes_t file = read_file(path);
    ASSERT_EQ(file.size(), 86u);
    bytes_t header = {'B', 'M'};
    put_le(header, 86, 4);
    put_le(header, 0, 4);
    put_le(header, 54, 4);
    put_le(header, 40, 4);
    put_le(header, 5, 4);
    put_le(header, 2, 4);
    put_le(header, 1, 2);
    put_le(header, 24, 2);
    // The rest of the 54-byte header, from compression onward, is expected to be zero.
    header.resize(54, 0);
    EXPECT_EQ(bytes_t(file.begin(), file.begin() + 54), header);
    // The bottom row comes first, as blue, green, red, then one zero byte.
    for (int i = 0; i < 2; ++i) {
        // File row i holds image row 1 - i.
        const int y = 1 - i;
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(file[std::size_t(54 + i * 16 + x * 3 + c)], pixels[std::size_t((y * 5 + x) * 3 + 2 - c)]);
        // Byte 15 of each 16-byte row is the padding.
        EXPECT_EQ(file[std::size_t(54 + i * 16 + 15)], 0);
    }
    // Reading the file back gives the source pixels.
    EXPECT_EQ(pixel_bytes(read_bmp(path)), pixels);

    // Other layouts go through the 8-bit conversion: float saturates, alpha is dropped.
    const float rgb32f[] = {1.5f, 0.5f, -0.5f};
    const float rgba32f[] = {1.5f, 0.5f, -0.5f, 0.25f};
    const std::uint16_t rgb16[] = {0xFFFF, 0x8000, 0x0181};
    const std::uint8_t rgbe8[] = {128, 64, 255, 129};
    const std::uint8_t gray8[] = {77};
    // Copies a whole fixed array, since sizeof gives the array's full size.
    auto raw = [](const auto& values) {
        bytes_t b(sizeof values);
        std::memcpy(b.data(), values, sizeof values);
        return b;
    };
    // rgb16 takes the high byte, so 0x8000 gives 128 and 0x0181 gives 1. Floats clamp to 0..1,
    // with 0.5 giving 128. The rgbe8 result matches exponent 129 scaling 128, 64 and 255 by 1/128
    // to 1, 0.5 and about 2, then clamping.
    const struct {
        const char* name;
        any_image_t image;
        bytes_t expected_bgr;
    } cases[] = {
        {"rgb32f", image_from_bytes<rgb32f_pixel_t>(1, 1, raw(rgb32f)), {0, 128, 255}},
        {"rgba32f", image_from_bytes<rgba32f_pixel_t>(1, 1, raw(rgba32f)), {0, 128, 255}},
        {"rgb16", image_from_bytes<rgb16_pixel_t>(1, 1, raw(rgb16)), {1, 128, 255}},
        {"rgbe8", image_from_bytes<rgbe8_pixel_t>(1, 1, raw(rgbe8)), {255, 128, 255}},
        {"gray8", image_from_bytes<gray8_pixel_t>(1, 1, raw(gray8)), {77, 77, 77}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_view(path, boost::gil::view(const_cast<any_image_t&>(c.image)), 0);
        const bytes_t out = read_file(path);
        // 58 bytes: the 54-byte header and one 3-byte pixel padded to 4.
        ASSERT_EQ(out.size(), 58u);
        EXPECT_EQ(bytes_t(out.begin() + 54, out.begin() + 57), c.expected_bgr);
    }
}

TEST(bmp_interop, imagemagick_bitmaps_read_back_equal_to_the_source)
{
    scratch_dir dir;
    const int width = 13, height = 7;
    const bytes_t rgb = random_bytes(std::size_t(width * height * 3), 11);
    bytes_t rgba = random_bytes(std::size_t(width * height * 4), 12);
    write_file(dir.file("source.ppm"), pnm_bytes(width, height, 3, rgb));
    write_file(dir.file("source.pam"), pnm_bytes(width, height, 4, rgba));
    // BMP3: asks convert for the format with the 40-byte header; without convert this test fails
    // rather than skips.
    ASSERT_TRUE(run("convert " + dir.file("source.ppm") + " BMP3:" + dir.file("magick24.bmp"))) << "ImageMagick's convert is needed";
    // The alpha define asks for 32-bit pixels, which byte 28, the low byte of the bit count,
    // confirms below.
    ASSERT_TRUE(run("convert " + dir.file("source.pam") + " -define bmp3:alpha=true BMP3:" + dir.file("magick32.bmp")));

    EXPECT_EQ(pixel_bytes(read_bmp(dir.file("magick24.bmp"))), rgb);
    bytes_t rgb_of_rgba;
    // The reader drops alpha, so the expected bytes are each pixel's first three.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb_of_rgba.insert(rgb_of_rgba.end(), rgba.begin() + std::ptrdiff_t(i), rgba.begin() + std::ptrdiff_t(i + 3));
    const bytes_t magick32 = read_file(dir.file("magick32.bmp"));
    ASSERT_GT(magick32.size(), 30u);
    EXPECT_EQ(magick32[28], 32) << "ImageMagick wrote no 32-bit bitmap";
    EXPECT_EQ(pixel_bytes(read_bmp(dir.file("magick32.bmp"))), rgb_of_rgba);
}

TEST(bmp_interop, imagemagick_reads_our_bitmaps_equal_to_the_source)
{
    scratch_dir dir;
    // Widths 1 to 5 give row padding of 1, 2, 3, 0 and 1 bytes, and 31 gives a longer row with 3.
    for (int width : {1, 2, 3, 4, 5, 31}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 3;
        const bytes_t pixels = random_bytes(std::size_t(width * height * 3), unsigned(100 + width));
        const any_image_t image = image_from_bytes<rgb8_pixel_t>(width, height, pixels);
        write_view(dir.file("ours.bmp"), boost::gil::view(const_cast<any_image_t&>(image)), 0);
        ASSERT_TRUE(run("convert " + dir.file("ours.bmp") + " " + dir.file("back.ppm"))) << "ImageMagick's convert is needed";
        int w = 0, h = 0;
        // convert's PPM output is parsed back into raw RGB bytes and its width and height.
        const bytes_t back = ppm_pixels(read_file(dir.file("back.ppm")), w, h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(back, pixels);
    }
}
