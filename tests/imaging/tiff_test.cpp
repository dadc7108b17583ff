/*
 * Tests TIFF reading and writing through the image I/O calls, using libtiff directly on the other
 * side. write_tiff builds files from a tiff_spec, and read_tiff reads them back through
 * read_any_image and requires a gamma of 2.2. Each case compares pixel type, size and bytes.
 * Refused layouts must throw a known message without filling the output pointer or changing gamma.
 * Writer tests reopen the output with libtiff to check its tags, and the interop tests need tiffcp
 * and ImageMagick installed.
 */
#include "imaging/image_io.h"
#include "image_io_fixture.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>

using namespace gilext;
using namespace image_io_test;

namespace {

// Aggregate initialisation fills the fields in declaration order, so {2, 2, 16, PHOTOMETRIC_RGB,
// 3} sets width, height, bits, photometric and samples and leaves the rest at these defaults.
struct tiff_spec {
    int width = 2, height = 2;
    int bits = 8;
    int photometric = PHOTOMETRIC_RGB;
    int samples = 3;
    int format = SAMPLEFORMAT_UINT;
    int planar = PLANARCONFIG_CONTIG;
    bool tiled = false;
};

// Writes a TIFF with libtiff; `data` holds interleaved pixels, rows from the top.
void write_tiff(const std::string& path, const tiff_spec& s, const bytes_t& data)
{
    // ASSERT_NE inside a void helper returns only from write_tiff, so the calling test goes on and
    // fails later on the file.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(s.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(s.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, s.format);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, s.planar);
    // A fourth sample is declared as unassociated alpha, which is how the rgba cases get an alpha
    // channel.
    if (s.samples == 4) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // A palette image needs a colour map of 2^bits entries for each of the three channels, 256 for
    // 8 bits; here they are all zero.
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<std::uint16_t> map(std::size_t(1) << s.bits, 0);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    // Sample and pixel sizes in bytes; every bit depth used here is a whole number of bytes.
    const std::size_t sample = std::size_t(s.bits / 8);
    const std::size_t pixel = sample * std::size_t(s.samples);
    // Writes one 16 × 16 tile with the image rows copied into its top-left corner and zeros
    // elsewhere, so the image must fit in 16 × 16.
    if (s.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
        bytes_t tile(16 * 16 * pixel, 0);
        for (int y = 0; y < s.height; ++y)
            std::memcpy(&tile[std::size_t(y) * 16 * pixel], &data[std::size_t(y * s.width) * pixel], std::size_t(s.width) * pixel);
        TIFFWriteTile(tiff, tile.data(), 0, 0, 0, 0);
    } else if (s.planar == PLANARCONFIG_SEPARATE) {
        bytes_t row(std::size_t(s.width) * sample);
        for (int c = 0; c < s.samples; ++c)
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < s.width; ++x)
                    std::memcpy(&row[std::size_t(x) * sample], &data[std::size_t(y * s.width + x) * pixel + std::size_t(c) * sample], sample);
                TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), std::uint16_t(c));
            }
    } else {
        // Contiguous rows are slices of data as they stand; const_cast is there because
        // TIFFWriteScanline takes a non-const buffer.
        for (int y = 0; y < s.height; ++y)
            TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&data[std::size_t(y * s.width) * pixel]), std::uint32_t(y), 0);
    }
    TIFFClose(tiff);
}

any_image_t read_tiff(const std::string& path)
{
    any_image_t image;
    float gamma = 0;
    read_any_image(path, image, &gamma);
    EXPECT_EQ(gamma, 2.2f);
    return image;
}

// Copies the values' bytes in host byte order, the same order libtiff is given and pixel_bytes
// returns.
template <typename T>
bytes_t raw(std::initializer_list<T> values)
{
    bytes_t b(values.size() * sizeof(T));
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

const std::string no_match =
    "tiff_reader_dynamic::read_image(): no matching image type between those of the given any_image and that of the file";
const std::string incompatible = "tiff_read_view: input view type is incompatible with the image type";
// A row that libtiff cannot decode fails with libtiff's own words about it.
const std::string unreadable = "tiff_reader: ";

} // namespace

TEST(tiff_reader, layouts_samples_and_planes)
{
    const bytes_t rgb8 = random_bytes(2 * 2 * 3, 1);
    const bytes_t rgba8 = random_bytes(2 * 2 * 4, 2);
    const bytes_t gray16 = raw<std::uint16_t>({0x1234, 0, 65535, 7});
    const bytes_t rgb16 = random_bytes(2 * 2 * 6, 3);
    // Negative values, -0.0 and 1e30 must all come back with identical bits.
    const bytes_t rgba32f = raw<float>({1.5f, -2.0f, 1e30f, 0.25f, 0, 1, 2, 3, -0.0f, 5, 6, 7, 8, 9, 10, 11});
    const struct {
        const char* name;
        tiff_spec spec;
        bytes_t data;
        std::size_t index;
    } cases[] = {
        {"gray8", {2, 2, 8, PHOTOMETRIC_MINISBLACK, 1}, {1, 2, 3, 4}, gray8_index},
        {"rgb8", {2, 2, 8, PHOTOMETRIC_RGB, 3}, rgb8, rgb8_index},
        {"rgba8", {2, 2, 8, PHOTOMETRIC_RGB, 4}, rgba8, rgba8_index},
        {"gray16", {2, 2, 16, PHOTOMETRIC_MINISBLACK, 1}, gray16, gray16_index},
        {"rgb16", {2, 2, 16, PHOTOMETRIC_RGB, 3}, rgb16, rgb16_index},
        {"rgba32f bit for bit", {2, 2, 32, PHOTOMETRIC_RGB, 4, SAMPLEFORMAT_IEEEFP}, rgba32f, rgba32f_index},
        {"rgb8 in separate planes", {2, 2, 8, PHOTOMETRIC_RGB, 3, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE}, rgb8, rgb8_index},
        {"rgb16 in separate planes", {2, 2, 16, PHOTOMETRIC_RGB, 3, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE}, rgb16, rgb16_index},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_tiff(dir.file("case.TiF"), c.spec, c.data);
        const any_image_t image = read_tiff(dir.file("case.TiF"));
        EXPECT_EQ(image.index(), c.index);
        EXPECT_EQ(image.dimensions(), boost::gil::point_t(2, 2));
        // Separate-plane files must come back interleaved, byte for byte equal to the input.
        EXPECT_EQ(pixel_bytes(image), c.data);
    }
}

TEST(tiff_reader, refused_files)
{
    // Min-is-white, palette and two-sample files match no pixel type. 32-bit integer, signed and
    // 16-bit float samples pick a type whose view then refuses them, and the tiled file fails
    // inside libtiff.
    const struct {
        const char* name;
        tiff_spec spec;
        std::string message;
    } cases[] = {
        {"min-is-white", {2, 2, 8, PHOTOMETRIC_MINISWHITE, 1}, no_match},
        {"palette", {2, 2, 8, PHOTOMETRIC_PALETTE, 1}, no_match},
        {"two samples", {2, 2, 8, PHOTOMETRIC_MINISBLACK, 2}, no_match},
        {"32-bit integers", {2, 2, 32, PHOTOMETRIC_MINISBLACK, 1, SAMPLEFORMAT_UINT}, incompatible},
        {"signed 16-bit", {2, 2, 16, PHOTOMETRIC_RGB, 3, SAMPLEFORMAT_INT}, incompatible},
        {"16-bit floats", {2, 2, 16, PHOTOMETRIC_MINISBLACK, 1, SAMPLEFORMAT_IEEEFP}, incompatible},
        {"tiled", {2, 2, 8, PHOTOMETRIC_RGB, 3, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, true}, unreadable},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.tiff");
        // The byte count is width × height × samples × bits / 8; for the two-sample case that is 2
        // × 2 × 2 × 8 / 8 = 8 bytes, all set to 1.
        const std::size_t bytes = std::size_t(c.spec.width * c.spec.height * c.spec.samples * c.spec.bits / 8);
        write_tiff(path, c.spec, bytes_t(bytes, 1));
        boost::shared_ptr<any_image_t> out;
        float gamma = 6;
        EXPECT_TRUE(fails_with([&] { read_image(path, out, &gamma); }, c.message));
        EXPECT_FALSE(out);
        EXPECT_EQ(gamma, 6);
    }
    // A missing file and a file that is not a TIFF both fail at opening, with the same message.
    write_file(dir.file("text.tif"), std::string("not a TIFF file at all"));
    for (const char* name : {"missing.tif", "text.tif"}) {
        SCOPED_TRACE(name);
        any_image_t image;
        float gamma = 0;
        EXPECT_TRUE(fails_with([&] { read_any_image(dir.file(name), image, &gamma); }, "tiff_reader: fail to open file"));
    }
}

TEST(tiff_reader, compressed_copies_read_identically)
{
    scratch_dir dir;
    const int width = 37, height = 21;
    tiff_spec spec {width, height, 16, PHOTOMETRIC_RGB, 3};
    // 37 × 21 pixels × 6 bytes = 4662 bytes; the first 300 are set to one value so every scheme
    // finds something to compress.
    bytes_t data = random_bytes(std::size_t(width * height * 6), 7);
    std::fill(data.begin(), data.begin() + 300, 0x42); // something to compress
    write_tiff(dir.file("plain.tif"), spec, data);
    for (const char* scheme : {"lzw", "zip", "packbits"}) {
        SCOPED_TRACE(scheme);
        const std::string copy = dir.file(std::string(scheme) + ".tif");
        ASSERT_TRUE(run(std::string("tiffcp -c ") + scheme + " " + dir.file("plain.tif") + " " + copy)) << "tiffcp is needed";
        // The copy must differ from the plain file, which proves tiffcp really compressed it
        // before the pixel bytes are compared.
        EXPECT_NE(read_file(copy), read_file(dir.file("plain.tif")));
        EXPECT_EQ(pixel_bytes(read_tiff(copy)), data);
    }
}

TEST(tiff_writer, writes_8_bit_gray_or_rgb_with_the_fixed_tags)
{
    // Each case narrows to 8 bits with rounding. For gray16, 65535 becomes 255, 129 becomes 1 and
    // 128 becomes 0. For rgba32f, 1.5 clamps to 255 and -0.2 to 0. For rgbe8, exponent 129 doubles
    // 128/255, 64/255 and 255/255, giving 255, 128 and 255 after the clamp, while exponent 1 gives
    // black.
    const struct {
        const char* name;
        any_image_t image;
        int samples;
        bytes_t expected;
    } cases[] = {
        {"gray16", image_from_bytes<gray16_pixel_t>(3, 1, raw<std::uint16_t>({65535, 129, 128})), 1, {255, 1, 0}},
        {"gray16f", image_from_bytes<gray16f_pixel_t>(1, 1, raw<std::uint16_t>({0x3800})), 1, {128}},
        {"rgba32f", image_from_bytes<rgba32f_pixel_t>(1, 1, raw<float>({1.5f, -0.2f, 0.5f, 0.3f})), 3, {255, 0, 128}},
        {"rgbe8", image_from_bytes<rgbe8_pixel_t>(2, 1, raw<std::uint8_t>({128, 64, 255, 129, 200, 200, 200, 1})), 3,
            {255, 128, 255, 0, 0, 0}},
        {"rgba8 drops alpha", image_from_bytes<rgba8_pixel_t>(1, 1, raw<std::uint8_t>({1, 2, 3, 4})), 3, {1, 2, 3}},
        {"one pixel gray8", image_from_bytes<gray8_pixel_t>(1, 1, raw<std::uint8_t>({77})), 1, {77}},
    };
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("out.tiff");
        write_image(path, boost::make_shared<any_image_t>(c.image), 50);
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tiff, nullptr);
        // The tags start at 0 so an absent tag fails its check instead of passing by chance.
        std::uint16_t bits = 0, samples = 0, photometric = 0, compression = 0, orientation = 0, planar = 0, unit = 0;
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        // The defaulted read makes an absent compression tag report libtiff's default.
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
        TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFClose(tiff);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(photometric, c.samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        EXPECT_EQ(compression, COMPRESSION_NONE);
        EXPECT_EQ(orientation, ORIENTATION_TOPLEFT);
        EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(unit, RESUNIT_NONE);
        EXPECT_EQ(pixel_bytes(read_tiff(path)), c.expected);
    }
    // The writer must leave nothing in the directory but out.tiff.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.tiff"});
}

TEST(tiff_interop, imagemagick_reads_our_files_and_we_read_its_files)
{
    scratch_dir dir;
    const int width = 19, height = 11;
    const bytes_t rgb = random_bytes(std::size_t(width * height * 3), 9);
    write_image(dir.file("ours.tif"), boost::make_shared<any_image_t>(image_from_bytes<rgb8_pixel_t>(width, height, rgb)), 0);
    ASSERT_TRUE(run("convert " + dir.file("ours.tif") + " " + dir.file("back.ppm"))) << "ImageMagick is needed";
    // ppm_pixels fills w and h, but only the pixel bytes are checked.
    int w = 0, h = 0;
    EXPECT_EQ(ppm_pixels(read_file(dir.file("back.ppm")), w, h), rgb);

    write_file(dir.file("source.ppm"), pnm_bytes(width, height, 3, rgb));
    // ImageMagick's LZW-compressed file must read back to the source pixels.
    ASSERT_TRUE(run("convert " + dir.file("source.ppm") + " -compress lzw " + dir.file("magick.tif")));
    EXPECT_EQ(pixel_bytes(read_tiff(dir.file("magick.tif"))), rgb);
}
