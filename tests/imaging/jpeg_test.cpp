/*
 * Tests the JPEG reader and writer of the image layer against files made and decoded by the
 * ImageMagick `convert` command, which every test here needs. Source pictures go to ImageMagick as
 * portable pixmaps, the resulting JPEGs are read back through the layer, and the layer's own JPEGs
 * are checked both by parsing their marker segments and by decoding them with ImageMagick. Failed
 * reads must leave the caller's image and gamma as they were, and errors raised by the JPEG
 * library must arrive as runtime errors rather than I/O failures.
 */
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// Every JPEG read is expected to report gamma 2.2; the image is returned by value.
any_image_t read_jpeg(const std::string& path)
{
    any_image_t image;
    float gamma = 0;
    read_any_image(path, image, &gamma);
    EXPECT_EQ(gamma, 2.2f);
    return image;
}

// Component count of a baseline or progressive JPEG (from its SOF marker).
int jpeg_components(const bytes_t& file)
{
    // Starts at 2 to skip the two-byte start-of-image marker. Each segment is FF, a marker byte,
    // then a big-endian length that counts itself but not the marker, so the next segment begins
    // at i + 2 + length. The bound keeps file[i + 9] readable.
    for (std::size_t i = 2; i + 9 < file.size();) {
        // A segment start other than FF means the walk lost its place.
        if (file[i] != 0xFF)
            return -1;
        const int marker = file[i + 1];
        const std::size_t length = std::size_t(file[i + 2] << 8 | file[i + 3]);
        // In a baseline, extended or progressive frame header, precision is at i + 4, height at i
        // + 5..6, width at i + 7..8 and the component count at i + 9.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return file[i + 9];
        i += 2 + length;
    }
    return -1;
}

// All quantisation table entries of the file.
std::vector<int> quantisation_entries(const bytes_t& file)
{
    std::vector<int> entries;
    // Each table in a DQT segment is one precision/id byte followed by 64 one-byte entries (65
    // bytes), so k runs 1..64 past that byte; a length of 132 holds two tables. The walk stops at
    // start-of-scan, where entropy-coded data replaces length-prefixed segments.
    for (std::size_t i = 2; i + 4 < file.size();) {
        const int marker = file[i + 1];
        const std::size_t length = std::size_t(file[i + 2] << 8 | file[i + 3]);
        if (marker == 0xDB)
            for (std::size_t p = i + 4; p < i + 2 + length; p += 65)
                for (std::size_t k = 1; k <= 64; ++k)
                    entries.push_back(file[p + k]);
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return entries;
}

int max_difference(const bytes_t& a, const bytes_t& b)
{
    // 1000 exceeds any byte difference, so a size mismatch fails every tolerance used here.
    if (a.size() != b.size())
        return 1000;
    int d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

// A smooth picture, which JPEG keeps close.
bytes_t smooth_rgb(int width, int height)
{
    // Red climbs 4 per column, green 6 per row, and blue is 128 + x - y; at 48 x 32 these peak at
    // 188, 186 and 175 and blue falls to 97, all within a byte.
    bytes_t out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.insert(out.end(), {std::uint8_t(x * 4), std::uint8_t(y * 6), std::uint8_t(128 + x - y)});
    return out;
}

} // namespace

TEST(jpeg_reader, layouts_of_independent_files)
{
    scratch_dir dir;
    const int width = 40, height = 24;
    const bytes_t rgb = smooth_rgb(width, height);
    write_file(dir.file("source.ppm"), pnm_bytes(width, height, 3, rgb));
    const std::string source = dir.file("source.ppm");
    ASSERT_TRUE(run("convert " + source + " -quality 95 " + dir.file("baseline.jpg"))) << "ImageMagick is needed";
    ASSERT_TRUE(run("convert " + source + " -quality 95 -interlace Plane " + dir.file("progressive.JPEG")));
    ASSERT_TRUE(run("convert " + source + " -colorspace Gray -quality 95 " + dir.file("gray.jpg")));
    ASSERT_TRUE(run("convert " + source + " -colorspace CMYK " + dir.file("cmyk.jpg")));
    // The first byte of a JPEG's start-of-image marker is FF.
    ASSERT_EQ(read_file(dir.file("progressive.JPEG"))[0], 0xFF);

    const any_image_t baseline = read_jpeg(dir.file("baseline.jpg"));
    EXPECT_EQ(baseline.index(), std::size_t(rgb8_index));
    EXPECT_EQ(baseline.dimensions(), boost::gil::point_t(width, height));
    EXPECT_LE(max_difference(pixel_bytes(baseline), rgb), 8);
    const any_image_t progressive = read_jpeg(dir.file("progressive.JPEG"));
    // Both files come from one source at one quality, so they must decode to identical pixels.
    EXPECT_EQ(pixel_bytes(progressive), pixel_bytes(baseline));
    const any_image_t gray = read_jpeg(dir.file("gray.jpg"));
    EXPECT_EQ(gray.index(), std::size_t(gray8_index));
    EXPECT_EQ(gray.dimensions(), boost::gil::point_t(width, height));

    // Rgba16 and gamma 9 act as markers: the CMYK file matches no pixel type, and the read must
    // leave both as they were.
    any_image_t untouched(rgba16_image_t(1, 1));
    float gamma = 9;
    EXPECT_TRUE(fails_with([&] { read_any_image(dir.file("cmyk.jpg"), untouched, &gamma); },
        "jpeg_reader_dynamic::read_image(): no matching image type between those of the given any_image and that of the file"));
    EXPECT_EQ(untouched.index(), std::size_t(rgba16_index));
    EXPECT_EQ(gamma, 9);
}

TEST(jpeg_reader, library_errors_become_runtime_errors)
{
    scratch_dir dir;
    // A PNG signature under a .jpg name: the extension sends it to the JPEG reader, whose library
    // rejects the content.
    write_file(dir.file("not.jpg"), bytes_t{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
    write_file(dir.file("empty.jpeg"), bytes_t{});
    const std::pair<const char*, const char*> cases[] = {{"not.jpg", "Not a JPEG file"}, {"empty.jpeg", "Empty input file"}};
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        boost::shared_ptr<any_image_t> out;
        float gamma = 1;
        // std::ios_base::failure derives from std::runtime_error, so it is caught first to tell
        // I/O failures apart from the library's errors.
        try {
            read_image(dir.file(name), out, &gamma);
            ADD_FAILURE() << "no exception";
        } catch (const std::ios_base::failure& e) {
            ADD_FAILURE() << "I/O failure instead of the library's error: " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
        // The caller's pointer stays null when the read throws.
        EXPECT_FALSE(out);
    }
    // A header claiming a size beyond the readers' limit is refused before any allocation.
    {
        const bytes_t rgb = smooth_rgb(16, 16);
        write_file(dir.file("small.ppm"), pnm_bytes(16, 16, 3, rgb));
        ASSERT_TRUE(run("convert " + dir.file("small.ppm") + " " + dir.file("small.jpg"))) << "ImageMagick is needed";
        bytes_t huge = read_file(dir.file("small.jpg"));
        // Steps through segments as jpeg_components does and patches the first baseline frame
        // header; 0xFD * 256 + 0xE8 = 65000 for both height and width.
        for (std::size_t i = 2; i + 9 < huge.size(); i += 2 + std::size_t(huge[i + 2] << 8 | huge[i + 3]))
            if (huge[i + 1] == 0xC0) {
                huge[i + 5] = 0xFD; // height 65000
                huge[i + 6] = 0xE8;
                huge[i + 7] = 0xFD; // width 65000
                huge[i + 8] = 0xE8;
                break;
            }
        write_file(dir.file("huge.jpg"), huge);
        any_image_t image;
        float gamma = 0;
        EXPECT_TRUE(fails_with([&] { read_any_image(dir.file("huge.jpg"), image, &gamma); }, "dynamic_io: image size out of range"));
    }
    // A file cut inside its image data is an error, not an image whose missing part the
    // library made up.
    const bytes_t rgb = smooth_rgb(32, 32);
    write_file(dir.file("source.ppm"), pnm_bytes(32, 32, 3, rgb));
    ASSERT_TRUE(run("convert " + dir.file("source.ppm") + " " + dir.file("full.jpg"))) << "ImageMagick is needed";
    const bytes_t full = read_file(dir.file("full.jpg"));
    EXPECT_EQ(read_jpeg(dir.file("full.jpg")).dimensions(), boost::gil::point_t(32, 32));
    // Dropping the last 100 bytes removes the end-of-image marker and part of the scan data.
    write_file(dir.file("cut.jpg"), bytes_t(full.begin(), full.end() - 100));
    try {
        read_jpeg(dir.file("cut.jpg"));
        ADD_FAILURE() << "a cut file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Premature end of JPEG file"), std::string::npos) << e.what();
    }
}

TEST(jpeg_writer, components_quality_and_conversions)
{
    scratch_dir dir;
    // Copies the bytes of a fixed-size array; sizeof sees the whole array because it is taken by
    // reference.
    auto raw = [](const auto& values) {
        bytes_t b(sizeof values);
        std::memcpy(b.data(), values, sizeof values);
        return b;
    };
    // Flat 8 x 8 pictures, which JPEG keeps exactly at quality 100.
    auto flat = [&](const auto& pixel) {
        bytes_t out;
        for (int i = 0; i < 64; ++i)
            out = out + raw(pixel);
        return out;
    };
    const std::uint16_t gray16[] = {32768};
    // The writer must turn these into the expected pixels below: gray16 32768 becomes 128, rgba8
    // drops its zero alpha and keeps 10, 20, 30, and rgba32f 1.5 and -0.2 clamp to 255 and 0 while
    // 0.5 becomes 128.
    const std::uint8_t rgbe8[] = {128, 64, 255, 129};
    const std::uint8_t rgba8[] = {10, 20, 30, 0};
    const float rgba32f[] = {1.5f, -0.2f, 0.5f, 1.0f};
    const struct {
        const char* name;
        any_image_t image;
        int components;
        bytes_t expected_pixel;
    } cases[] = {
        {"gray16", image_from_bytes<gray16_pixel_t>(8, 8, flat(gray16)), 1, {128}},
        {"rgbe8", image_from_bytes<rgbe8_pixel_t>(8, 8, flat(rgbe8)), 3, {255, 128, 255}},
        {"rgba8 keeps the colour of transparent pixels", image_from_bytes<rgba8_pixel_t>(8, 8, flat(rgba8)), 3, {10, 20, 30}},
        {"rgba32f clamps", image_from_bytes<rgba32f_pixel_t>(8, 8, flat(rgba32f)), 3, {255, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.jpg");
        write_image(path, boost::make_shared<any_image_t>(c.image), 100);
        const bytes_t file = read_file(path);
        EXPECT_EQ(jpeg_components(file), c.components);
        // Quality 100 must give every quantisation entry 1, which is what lets flat blocks survive
        // almost unchanged.
        for (int q : quantisation_entries(file))
            ASSERT_EQ(q, 1);
        const bytes_t pixels = pixel_bytes(read_jpeg(path));
        // Compares only the first pixel: one byte for the gray case, three for the others, within
        // a tolerance of 2.
        EXPECT_LE(max_difference(bytes_t(pixels.begin(), pixels.begin() + std::ptrdiff_t(c.expected_pixel.size())), c.expected_pixel), 2);
    }
    // Quality is limited to 1..100: 150 writes the quality-100 tables, 0 those of quality 1.
    const any_image_t picture = image_from_bytes<rgb8_pixel_t>(16, 16, smooth_rgb(16, 16));
    // Out-of-range qualities are clamped, so 150 must match 100 and 0 must match 1 table for
    // table.
    write_image(dir.file("q150.jpg"), boost::make_shared<any_image_t>(picture), 150);
    write_image(dir.file("q100.jpg"), boost::make_shared<any_image_t>(picture), 100);
    write_image(dir.file("q0.jpg"), boost::make_shared<any_image_t>(picture), 0);
    write_image(dir.file("q1.jpg"), boost::make_shared<any_image_t>(picture), 1);
    EXPECT_EQ(quantisation_entries(read_file(dir.file("q150.jpg"))), quantisation_entries(read_file(dir.file("q100.jpg"))));
    EXPECT_EQ(quantisation_entries(read_file(dir.file("q0.jpg"))), quantisation_entries(read_file(dir.file("q1.jpg"))));

    // Zero width: the library's error, and no file is left behind.
    const any_image_t empty(rgb8_image_t(0, 4));
    // A zero-width image must raise the library's runtime error, and the target must not be
    // created.
    EXPECT_THROW(write_image(dir.file("empty.jpg"), boost::make_shared<any_image_t>(empty), 90), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.jpg")));
}

TEST(jpeg_interop, imagemagick_decodes_our_files_close_to_the_source)
{
    scratch_dir dir;
    const int width = 48, height = 32;
    const bytes_t rgb = smooth_rgb(width, height);
    // Written at quality 100, then decoded by ImageMagick for comparison.
    write_image(dir.file("ours.jpg"), boost::make_shared<any_image_t>(image_from_bytes<rgb8_pixel_t>(width, height, rgb)), 100);
    ASSERT_TRUE(run("convert " + dir.file("ours.jpg") + " " + dir.file("back.ppm"))) << "ImageMagick is needed";
    int w = 0, h = 0;
    // ppm_pixels returns nothing for any header other than P6 with maxval 255, which
    // max_difference then reports as 1000.
    const bytes_t back = ppm_pixels(read_file(dir.file("back.ppm")), w, h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_LE(max_difference(back, rgb), 6);
    // Two decoders of the same file may differ slightly in rounding, so the layer's reading and
    // ImageMagick's may differ by at most 1.
    EXPECT_LE(max_difference(pixel_bytes(read_jpeg(dir.file("ours.jpg"))), back), 1);
}
