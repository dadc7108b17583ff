/*
 * Tests the EXR path of the image front end against files written directly through OpenEXR's RGBA
 * interface. write_exr places chosen values in a chosen data window, and read_exr reads the file
 * back through read_image, checking that the result is a half RGBA image with gamma 1. The tests
 * cover sizing by the data window, replacement of non-finite halves, exceptions on damaged files
 * that leave the outputs untouched, and the writer's conversion of several pixel layouts to four
 * half channels with zip compression. The last test checks that ffmpeg decodes the writer's output
 * to the same values.
 */
#include "imaging/exr_reader.h"
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// Writes an RGBA (or RGB) file whose data window is (x0, y0) to (x1, y1); pixel (x, y) of the
// window gets value(x, y).
template <typename F>
void write_exr(const std::string& path, int x0, int y0, int x1, int y1, Imf::RgbaChannels channels, F value)
{
    // The display window stays fixed at 0..200 while the data window follows the arguments, so a
    // reader that sized images by the display window would fail the size checks.
    Imf::Header header(Imath::Box2i({0, 0}, {200, 200}), Imath::Box2i({x0, y0}, {x1, y1}));
    Imf::RgbaOutputFile out(path.c_str(), header, channels);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    Imf::Array2D<Imf::Rgba> pixels(h, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y][x] = value(x0 + x, y0 + y);
    // OpenEXR addresses the frame buffer by absolute pixel coordinates, so the base is moved back
    // by the window origin. For x0 = 10, y0 = 20 and w = 100, the base is &pixels[0][0] - 10 -
    // 2000, and pixel (10, 20) then lands on pixels[0][0]. The strides count whole Rgba elements:
    // 1 across a row and w down.
    out.setFrameBuffer(&pixels[0][0] - x0 - std::ptrdiff_t(y0) * w, 1, std::size_t(w));
    // All h scanlines of the window are written in one call.
    out.writePixels(h);
}

// The copy assumes that an rgba16f pixel has the same layout as Imf::Rgba, four halves in r, g, b,
// a order. The element count is the byte count divided by the eight-byte Rgba size.
std::vector<Imf::Rgba> read_exr(const std::string& path, int& width, int& height)
{
    boost::shared_ptr<any_image_t> image;
    float gamma = 0;
    read_image(path, image, &gamma);
    EXPECT_EQ(gamma, 1.0f);
    EXPECT_EQ(image->index(), std::size_t(rgba16f_index));
    width = int(image->dimensions().x);
    height = int(image->dimensions().y);
    const bytes_t bytes = pixel_bytes(*image);
    std::vector<Imf::Rgba> out(bytes.size() / sizeof(Imf::Rgba));
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}


} // namespace

TEST(exr_reader, data_window_sets_size_and_origin)
{
    scratch_dir dir;
    write_exr(dir.file("shifted.exr"), 10, 20, 109, 69, Imf::WRITE_RGBA,
        [](int x, int y) { return Imf::Rgba(half(float(x)), half(float(y)), half(0.5f), half(0.25f)); });
    int w = 0, h = 0;
    const auto pixels = read_exr(dir.file("shifted.exr"), w, h);
    // Inclusive bounds: 109 - 10 + 1 = 100 columns and 69 - 20 + 1 = 50 rows.
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 50);
    EXPECT_EQ(float(pixels[0].r), 10.0f);
    EXPECT_EQ(float(pixels[0].g), 20.0f);
    // Index 49 * 100 + 99 = 4999 is the last pixel and holds x = 109, y = 69, so rows are stored
    // top-down from the window's origin.
    EXPECT_EQ(float(pixels[std::size_t(49 * 100 + 99)].r), 109.0f);
    EXPECT_EQ(float(pixels[std::size_t(49 * 100 + 99)].g), 69.0f);
    EXPECT_EQ(float(pixels[0].a), 0.25f);

    // A file without alpha reads with alpha 1; a negative origin works as well.
    write_exr(dir.file("rgb.EXR"), -3, -2, 0, 0, Imf::WRITE_RGB, [](int, int) { return Imf::Rgba(half(2.0f), half(3.0f), half(4.0f)); });
    // The window -3..0 by -2..0 gives 4 x 3 pixels. WRITE_RGB stores no alpha channel, so the 1
    // checked below comes from the reader.
    const auto rgb = read_exr(dir.file("rgb.EXR"), w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    for (const auto& p : rgb)
        EXPECT_EQ(float(p.a), 1.0f);
}

TEST(exr_reader, non_finite_values_are_replaced)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        half in;
        std::uint16_t out_bits;
    } cases[] = {
        {"+inf", half(inf), half(65504.0f).bits()},
        {"-inf", half(-inf), half(-65504.0f).bits()},
        {"NaN", half(std::numeric_limits<float>::quiet_NaN()), 0},
        {"negative NaN with payload", half(half::FromBits, 0xFE01), 0},
        {"-0 unchanged", half(half::FromBits, 0x8000), 0x8000},
        {"subnormal unchanged", half(half::FromBits, 0x0001), 0x0001},
        {"largest finite unchanged", half(half::FromBits, 0x7BFF), 0x7BFF},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper is checked on its own, bit for bit, before the same value goes through a
        // file. Infinities clamp to ±65504, any NaN becomes +0, and -0, subnormals and the largest
        // finite value keep their exact bits.
        EXPECT_EQ(replace_non_finite(c.in).bits(), c.out_bits);
        // The value goes into all four channels of a 2 x 1 image, so alpha is replaced by the same
        // rule as colour.
        write_exr(dir.file("special.exr"), 0, 0, 1, 0, Imf::WRITE_RGBA, [&](int, int) { return Imf::Rgba(c.in, c.in, c.in, c.in); });
        int w = 0, h = 0;
        for (const auto& p : read_exr(dir.file("special.exr"), w, h))
            for (const half v : {p.r, p.g, p.b, p.a})
                EXPECT_EQ(v.bits(), c.out_bits);
    }
}

TEST(exr_reader, damaged_files_throw)
{
    scratch_dir dir;
    write_exr(dir.file("good.exr"), 0, 0, 63, 63, Imf::WRITE_RGBA, [](int x, int y) { return Imf::Rgba(half(float(x * y)), half(1.0f), half(2.0f)); });
    const bytes_t good = read_file(dir.file("good.exr"));
    // The data window attribute: "dataWindow", "box2i", size 16, then min x, min y, max x, max y.
    const std::string name = "dataWindow";
    // The attribute name is found by a byte search in the raw header, because the header's layout
    // before it is not fixed.
    const auto at = std::search(good.begin(), good.end(), name.begin(), name.end());
    ASSERT_NE(at, good.end());
    // Skips the name and its terminating zero, the type name "box2i" with its zero (6 bytes) and
    // the 4-byte size, landing on min x. Each coordinate is a little-endian int32, so max x starts
    // at values + 8 and max y at values + 12.
    const std::size_t values = std::size_t(at - good.begin()) + name.size() + 1 + 6 + 4;
    bytes_t inverted = good;
    // F0 FF FF FF read little-endian is -16, a max x below the min x of 0.
    inverted[values + 8] = 0xF0; // max x far below min x
    inverted[values + 9] = 0xFF;
    inverted[values + 10] = 0xFF;
    inverted[values + 11] = 0xFF;
    bytes_t huge = good;
    // Setting only the top byte to 0x70 turns the max x of 63 into 0x7000003F and does the same to
    // max y.
    huge[values + 11] = 0x70; // max x beyond any limit
    huge[values + 15] = 0x70;
    const struct {
        const char* name;
        bytes_t file;
    } cases[] = {
        {"empty", {}},
        {"not an EXR", text_bytes("#?RADIANCE\n\n-Y 1 +X 1\n\x01\x02\x03\x04")},
        {"inverted data window", inverted},
        {"huge data window", huge},
        {"truncated", bytes_t(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("bad.exr"), c.file);
        boost::shared_ptr<any_image_t> out;
        // Nonzero sentinels show that a failed read neither sets gamma nor fills the output
        // pointer.
        float gamma = 8;
        EXPECT_THROW(read_image(dir.file("bad.exr"), out, &gamma), std::exception);
        EXPECT_FALSE(out);
        EXPECT_EQ(gamma, 8);
    }
}

TEST(exr_writer, converts_every_layout_to_half_rgba)
{
    // sizeof works here because values binds to an array reference, so raw copies every element's
    // bytes.
    auto raw = [](const auto& values) {
        bytes_t b(sizeof values);
        std::memcpy(b.data(), values, sizeof values);
        return b;
    };
    const std::uint8_t gray8[] = {255};
    const std::uint16_t rgba16[] = {65535, 0, 32768, 65535};
    const float rgb32f[] = {1000000.0f, 0.5f, -2.0f};
    const std::uint8_t rgbe8[] = {128, 64, 0, 129}; // (1, 0.5, 0) with the 255 mantissa scale
    // Each case is a 1 x 1 image with the four floats expected after the round trip, and alpha
    // reads 1 where the layout has none. gray8 255 fills r, g and b with 1. rgba16 scales by
    // 65535, so 32768 gives about 0.50001. rgbe8 decodes as mantissa / 255 x 2^(exponent - 128):
    // 128 / 255 x 2 = 256 / 255, and 64 gives 128 / 255.
    const struct {
        const char* name;
        any_image_t image;
        float expected[4];
        float tolerance;
    } cases[] = {
        {"gray8", image_from_bytes<gray8_pixel_t>(1, 1, raw(gray8)), {1, 1, 1, 1}, 0},
        {"rgba16", image_from_bytes<rgba16_pixel_t>(1, 1, raw(rgba16)), {1, 0, 32768.0f / 65535.0f, 1}, 1e-3f},
        // 1e6 becomes +infinity in half and reads back as the largest finite half.
        {"rgb32f", image_from_bytes<rgb32f_pixel_t>(1, 1, raw(rgb32f)), {65504, 0.5f, -2, 1}, 0},
        {"rgbe8 decoded", image_from_bytes<rgbe8_pixel_t>(1, 1, raw(rgbe8)), {256.0f / 255.0f, 128.0f / 255.0f, 0, 1}, 1e-3f},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.exr");
        write_image(path, boost::make_shared<any_image_t>(c.image), 3);
        Imf::InputFile file(path.c_str());
        const Imf::Header& header = file.header();
        // The header is inspected directly through OpenEXR rather than through the front end, to
        // pin down the written compression, line order and windows.
        EXPECT_EQ(header.compression(), Imf::ZIP_COMPRESSION);
        EXPECT_EQ(header.lineOrder(), Imf::INCREASING_Y);
        EXPECT_EQ(header.dataWindow(), Imath::Box2i({0, 0}, {0, 0}));
        EXPECT_EQ(header.displayWindow(), header.dataWindow());
        int channels = 0;
        // The loop counts the channels while checking that each one is HALF, whatever the source
        // layout.
        for (auto it = header.channels().begin(); it != header.channels().end(); ++it, ++channels)
            EXPECT_EQ(it.channel().type, Imf::HALF) << it.name();
        EXPECT_EQ(channels, 4);
        int w = 0, h = 0;
        const auto pixels = read_exr(path, w, h);
        ASSERT_EQ(pixels.size(), 1u);
        const float got[4] = {float(pixels[0].r), float(pixels[0].g), float(pixels[0].b), float(pixels[0].a)};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.expected[k], c.tolerance) << k;
    }
    // A view of zero width: the library refuses the header and nothing is left behind.
    EXPECT_THROW(write_image(dir.file("empty.exr"), boost::make_shared<any_image_t>(any_image_t(rgb8_image_t(0, 2))), 0),
        std::exception);
    // A refused write must not leave a partial file on disk.
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.exr")));
}

TEST(exr_interop, ffmpeg_decodes_our_files)
{
    scratch_dir dir;
    const int width = 17, height = 5;
    std::vector<float> values(std::size_t(width * height * 4));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 37) / 8.0f;
    bytes_t raw(values.size() * sizeof(float));
    std::memcpy(raw.data(), values.data(), raw.size());
    write_image(dir.file("ours.exr"), boost::make_shared<any_image_t>(image_from_bytes<rgba32f_pixel_t>(width, height, raw)), 0);
    // gbrapf32le is a planar little-endian float format with planes in G, B, R, A order, so its
    // size equals the interleaved source's size.
    ASSERT_TRUE(run("ffmpeg -y -i " + dir.file("ours.exr") + " -f rawvideo -pix_fmt gbrapf32le " + dir.file("back.raw")))
        << "ffmpeg is needed";
    const bytes_t back = read_file(dir.file("back.raw"));
    ASSERT_EQ(back.size(), raw.size());
    // Planes G, B, R, A; every value here is exact in half.
    const int plane_of[4] = {2, 0, 1, 3};
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 4; ++c) {
            float got;
            // The float for pixel i of plane p starts at byte (p x width x height + i) x 4.
            std::memcpy(&got, &back[(std::size_t(plane_of[c]) * std::size_t(width * height) + std::size_t(i)) * 4], 4);
            ASSERT_EQ(got, values[std::size_t(i * 4 + c)]) << i << ", " << c;
        }
}
