/*
 * Tests the TGA reader through the generic image-reading calls. tga() builds each file byte by
 * byte, and the file is written to a scratch directory and read back. The decoded pixel type, size
 * and bytes and the reported gamma are then compared with the expected values. Refused files must
 * throw a given message, leave the output pointer empty and leave the gamma argument unchanged.
 * The interop tests run ImageMagick and ffmpeg as external commands, so both must be installed.
 */
#include "imaging/file_mgr.h"
#include "imaging/image_io.h"
#include "imaging/tga_reader.h"
#include "image_io_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// Lays out the TGA header: id length, colour-map type, image type, five colour-map bytes and four
// origin bytes make up the first 12. Width and height follow as 2-byte little-endian fields, then
// the bit depth and the descriptor byte (0x20 marks top-down rows, 0x10 right-to-left pixels, and
// the low bits count alpha bits). The pixel or packet data comes last.
bytes_t tga(int type, int width, int height, int depth, std::uint8_t descriptor, const bytes_t& data)
{
    bytes_t out = {0, 0, std::uint8_t(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put_le(out, std::uint32_t(width), 2);
    put_le(out, std::uint32_t(height), 2);
    out.push_back(std::uint8_t(depth));
    out.push_back(descriptor);
    return out + data;
}

// Reads through read_any_image, which chooses the pixel type from the file, and passes the
// reported gamma back only when the caller asks for it.
any_image_t read_tga_file(const std::string& path, float* gamma = nullptr)
{
    any_image_t image;
    float g = 0;
    read_any_image(path, image, &g);
    if (gamma)
        *gamma = g;
    return image;
}

// Joins n copies of pixel end to end; n of 0 or less gives an empty vector.
bytes_t repeat(const bytes_t& pixel, int n)
{
    bytes_t out;
    for (int i = 0; i < n; ++i)
        out = out + pixel;
    return out;
}

} // namespace

TEST(tga_reader, decodes_raw_and_run_length_data_in_every_orientation)
{
    // 2 x 2, 24 bits: file pixels B G R; file rows bottom-up unless the descriptor says top.
    const bytes_t raw24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // In a bottom-up file the second row (bytes 7 to 12) becomes the top row of the image, and
    // each B G R triple comes out as R G B, so 7, 8, 9 reads as 9, 8, 7.
    const bytes_t bottom_up = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    const bytes_t top_down = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    // Descriptor 0x30 also mirrors each row, so the second pixel of each file row comes first: the
    // top row is 6, 5, 4 then 3, 2, 1.
    const bytes_t top_down_mirrored = {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7};
    // The same picture as packets: a raw packet of 3, then a run of 1.
    const bytes_t rle24 = {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x80, 10, 11, 12};
    // Packet headers keep the count less one in the low 7 bits and mark a run with the high bit,
    // so 0x7F is 128 raw pixels and 0xFF is a run of 128. Together they give 256 pixels, which is
    // exactly 16 × 16. With descriptor 0x20 the output order matches the file order, each B G R A
    // becomes R G B A, and the 32-bit cases with descriptor 8 declare 8 alpha bits.
    const struct {
        const char* name;
        bytes_t file;
        int width, height;
        std::size_t index;
        bytes_t expected;
    } cases[] = {
        {"raw 24 bits, bottom-up", tga(2, 2, 2, 24, 0, raw24), 2, 2, rgb8_index, bottom_up},
        {"raw 24 bits, top-down", tga(2, 2, 2, 24, 0x20, raw24), 2, 2, rgb8_index, top_down},
        {"raw 24 bits, top-down right-to-left", tga(2, 2, 2, 24, 0x30, raw24), 2, 2, rgb8_index, top_down_mirrored},
        {"run-length 24 bits", tga(10, 2, 2, 24, 0, rle24), 2, 2, rgb8_index, bottom_up},
        {"raw 32 bits keeps alpha", tga(2, 1, 1, 32, 8, bytes_t{1, 2, 3, 200}), 1, 1, rgba8_index, {3, 2, 1, 200}},
        {"run-length 1 x 1", tga(10, 1, 1, 24, 0, bytes_t{0x80, 1, 2, 3}), 1, 1, rgb8_index, {3, 2, 1}},
        // Packets run across rows: 128 raw pixels then a run of 128 fill 16 x 16.
        {"packets across rows", tga(10, 16, 16, 32, 0x20, bytes_t{0x7F} + repeat({1, 2, 3, 4}, 128) + bytes_t{0xFF, 5, 6, 7, 8}),
            16, 16, rgba8_index, repeat({3, 2, 1, 4}, 128) + repeat({7, 6, 5, 8}, 128)},
    };
    // Each case overwrites the same file name in one scratch directory.
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("case.TGA");
        write_file(path, c.file);
        float gamma = 0;
        const any_image_t image = read_tga_file(path, &gamma);
        // Every accepted TGA reports a gamma of 2.2.
        EXPECT_EQ(gamma, 2.2f);
        EXPECT_EQ(image.index(), c.index);
        EXPECT_EQ(image.dimensions(), boost::gil::point_t(c.width, c.height));
        EXPECT_EQ(pixel_bytes(image), c.expected);
    }
}

TEST(tga_reader, refused_files_fail_with_their_message)
{
    // Setting byte 0, the id-length field, to 1 makes the file declare an image id, and the reader
    // refuses it.
    bytes_t with_id = tga(2, 1, 1, 24, 0, bytes_t(3, 0));
    with_id[0] = 1;
    // Only image types 2 and 10 are accepted. A 14-byte file gets past the first 12 bytes but is
    // cut inside the size fields. A 2 × 2 24-bit raw image needs 12 data bytes and is given 11.
    // 65535 × 65535 × 4 bytes is far beyond the 5 data bytes in the file. 0x81 is a run of 2 and
    // 0x01 a raw packet of 2, too many for a 1 × 1 image. 0x03 asks for 4 raw pixels, 12 bytes,
    // and only 7 follow.
    const struct {
        const char* name;
        bytes_t file;
        const char* message;
    } cases[] = {
        {"short header", bytes_t{0, 0, 2}, "tga_check_validity: fail to read file header"},
        {"image id", with_id, "tga_check_validity: invalid tga file"},
        {"colour-mapped", tga(1, 1, 1, 24, 0, bytes_t(3, 0)), "tga_check_validity: invalid tga file"},
        {"greyscale", tga(3, 1, 1, 24, 0, bytes_t(3, 0)), "tga_check_validity: invalid tga file"},
        {"run-length greyscale", tga(11, 1, 1, 24, 0, bytes_t(3, 0)), "tga_check_validity: invalid tga file"},
        {"cut in the size fields", bytes_t{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, "tga_check_validity: fail to read header"},
        {"zero width", tga(2, 0, 1, 24, 0, bytes_t(3, 0)), "tga_check_validity: invalid image information"},
        {"16 bits", tga(2, 1, 1, 16, 0, bytes_t(3, 0)), "tga_check_validity: invalid image information"},
        // Sizes the data cannot hold are refused before anything is allocated.
        {"raw data too short", tga(2, 2, 2, 24, 0, bytes_t(11, 0)), "read_tga: fail to read image data"},
        {"huge run-length size, tiny file", tga(10, 65535, 65535, 32, 0, bytes_t{0xFF, 1, 2, 3, 4}),
            "tga_check_validity: image data exceeds file size"},
        {"run past the last pixel", tga(10, 1, 1, 24, 0, bytes_t{0x81, 1, 2, 3}), "read_compressed_tga:Too many pixels read"},
        {"raw packet past the last pixel", tga(10, 1, 1, 24, 0, bytes_t{0x01, 1, 2, 3, 4, 5, 6}),
            "read_compressed_tga:Too many pixels read"},
        {"ends inside a raw packet", tga(10, 2, 2, 24, 0, bytes_t{0x03, 1, 2, 3, 4, 5, 6, 7}),
            "read_compressed_tga:Could not read image data"},
        {"ends inside a run packet", tga(10, 3, 1, 24, 0, bytes_t{0x80, 1, 2, 3, 0x81, 1}),
            "read_compressed_tga:Could not read from file"},
        {"ends between packets", tga(10, 3, 1, 24, 0, bytes_t{0x80, 1, 2, 3, 0x80, 4, 5, 6}),
            "read_compressed_tga:Could not read RLE header"},
    };
    // In the last two cases, 0x81 announces a run but only one colour byte follows, and two runs
    // of 1 fill 2 of the 3 pixels before the file ends where the third packet header should be.
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.tga");
        write_file(path, c.file);
        // out starts empty and gamma at 4 so the test can prove a failed read assigns neither of
        // them.
        boost::shared_ptr<any_image_t> out;
        float gamma = 4;
        EXPECT_TRUE(fails_with([&] { read_image(path, out, &gamma); }, c.message));
        EXPECT_FALSE(out);
        EXPECT_EQ(gamma, 4);
    }
}

TEST(tga_reader, apply_checks_the_view)
{
    scratch_dir dir;
    const std::string path = dir.file("view.tga");
    write_file(path, tga(2, 1, 1, 32, 0, bytes_t(4, 0)));
    // The view is 1 wide and 2 high against a 1 × 1 file, so the size check fails before any type
    // check.
    rgba8_image_t wrong_size(1, 2);
    EXPECT_TRUE(fails_with([&] { tga_reader(file_mgr(path.c_str(), "rb")).apply(any_image_view_t(boost::gil::view(wrong_size))); },
        "tga_read_view::apply(): input view size does not match TGA file size"));
    // The size matches here, but a 32-bit file needs a view with alpha, so a view without alpha
    // fails the type check instead.
    rgb8_image_t no_alpha(1, 1);
    EXPECT_TRUE(fails_with([&] { tga_reader(file_mgr(path.c_str(), "rb")).apply(any_image_view_t(boost::gil::view(no_alpha))); },
        "tga_read_view: input view type is incompatible with the image type"));
}

TEST(tga_interop, independent_encoders_files_read_back_equal_to_the_source)
{
    scratch_dir dir;
    // 150 pixels per row is more than the 128 one packet can hold, so each row needs at least two
    // packets.
    const int width = 150, height = 5; // wider than a packet
    bytes_t rgb = random_bytes(std::size_t(width * height * 3), 21);
    bytes_t rgba = random_bytes(std::size_t(width * height * 4), 22);
    // Runs, so that the run-length files hold run packets.
    for (int x = 0; x < 140; ++x) {
        // Gives the first 140 pixels of row 0 in the 24-bit source, and of row 1 in the 32-bit
        // source, one fixed colour each.
        std::memcpy(&rgb[std::size_t(x * 3)], "\x10\x20\x30", 3);
        std::memcpy(&rgba[std::size_t(width * 4 + x * 4)], "\x10\x20\x30\x40", 4);
    }
    // The sources go to the encoders as PPM with 3 channels and PAM with 4, written by pnm_bytes.
    write_file(dir.file("source.ppm"), pnm_bytes(width, height, 3, rgb));
    write_file(dir.file("source.pam"), pnm_bytes(width, height, 4, rgba));
    // ImageMagick 6 writes its rows top first whatever the origin it declares, so it is asked
    // for top-left files; ffmpeg writes top-left files with a footer, run-length by default.
    const struct {
        const char* name;
        std::string command;
        const bytes_t* expected;
        std::size_t index;
    } cases[] = {
        {"ImageMagick 24 bits raw", "convert " + dir.file("source.ppm") + " -orient TopLeft ", &rgb, rgb8_index},
        {"ImageMagick 24 bits run-length", "convert " + dir.file("source.ppm") + " -orient TopLeft -compress RLE ", &rgb, rgb8_index},
        {"ImageMagick 32 bits raw", "convert " + dir.file("source.pam") + " -orient TopLeft ", &rgba, rgba8_index},
        {"ImageMagick 32 bits run-length", "convert " + dir.file("source.pam") + " -orient TopLeft -compress RLE ", &rgba, rgba8_index},
        {"ffmpeg 24 bits", "ffmpeg -y -i " + dir.file("source.ppm") + " ", &rgb, rgb8_index},
        {"ffmpeg 32 bits", "ffmpeg -y -i " + dir.file("source.pam") + " ", &rgba, rgba8_index},
        {"ffmpeg 24 bits raw", "ffmpeg -y -i " + dir.file("source.ppm") + " -rle 0 ", &rgb, rgb8_index},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("encoded.tga");
        // ASSERT ends the test at the first command that fails, which includes a tool that is not
        // installed.
        ASSERT_TRUE(run(c.command + path)) << "ImageMagick and ffmpeg are needed";
        const any_image_t image = read_tga_file(path);
        EXPECT_EQ(image.index(), c.index);
        // The expected bytes are the source in its own order, top row first, as R G B or R G B A.
        EXPECT_EQ(pixel_bytes(image), *c.expected);
    }
}

TEST(tga_interop, bottom_up_files_read_as_ffmpeg_decodes_them)
{
    scratch_dir dir;
    const int width = 7, height = 4;
    const bytes_t data24 = random_bytes(std::size_t(width * height * 3), 31);
    const bytes_t data32 = random_bytes(std::size_t(width * height * 4), 32);
    // The same 24-bit pixels as packets: runs of one pixel, then raw packets of the rest.
    bytes_t packets;
    // Writes the 28 pixels as pairs: a run of one (0x80) then a raw packet of one (0x00). The
    // guard drops the raw half when the count is odd, which 7 × 4 is not.
    for (int i = 0; i < width * height; i += 2) {
        packets.push_back(0x80);
        packets.insert(packets.end(), data24.begin() + i * 3, data24.begin() + i * 3 + 3);
        if (i + 1 < width * height) {
            packets.push_back(0x00);
            packets.insert(packets.end(), data24.begin() + (i + 1) * 3, data24.begin() + (i + 1) * 3 + 3);
        }
    }
    const struct {
        const char* name;
        bytes_t file;
        const char* pixel_format;
    } cases[] = {
        {"raw 24 bits", tga(2, width, height, 24, 0, data24), "rgb24"},
        {"raw 32 bits", tga(2, width, height, 32, 8, data32), "rgba"},
        {"run-length 24 bits", tga(10, width, height, 24, 0, packets), "rgb24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bottom_up.tga");
        write_file(path, c.file);
        // ffmpeg writes raw rgb24 or rgba pixels top row first, the same layout pixel_bytes gives,
        // so the two byte strings can be compared directly.
        ASSERT_TRUE(run("ffmpeg -y -i " + path + " -f rawvideo -pix_fmt " + c.pixel_format + " " + dir.file("decoded.raw")))
            << "ffmpeg is needed";
        EXPECT_EQ(pixel_bytes(read_tga_file(path)), read_file(dir.file("decoded.raw")));
    }
}
