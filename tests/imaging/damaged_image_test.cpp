// Damaged image files, made here from small good ones (truncated, bit-flipped) and crafted
// headers that claim huge images or attributes: every read ends within 10 s with an error
// (or, for a flipped bit the format cannot notice, an image of the header's size), and the
// process stays far below 1 GB of resident memory.

#include "image_io_fixture.h"
#include "imaging/image_io.h"
#include "support/resident_memory.h"

#include <boost/make_shared.hpp>

#include <chrono>

namespace {

using namespace gilext;
using namespace image_io_test;

bytes_t written(const scratch_dir& dir, const std::string& name, const any_image_t& image)
{
    const std::string path = dir.file("good_" + name);
    write_view(path, boost::gil::view(const_cast<any_image_t&>(image)), 90);
    return read_file(path);
}

void put_be(bytes_t& b, std::size_t at, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (size - 1 - i)));
}

void put_le_at(bytes_t& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::size_t find(const bytes_t& b, const std::string& pattern)
{
    for (std::size_t i = 0; i + pattern.size() <= b.size(); ++i)
        if (std::memcmp(b.data() + i, pattern.data(), pattern.size()) == 0)
            return i;
    ADD_FAILURE() << "pattern not found: " << pattern;
    return 0;
}

// Where a single-part OpenEXR file's chunk offset table starts: after the attributes (name,
// type, 32-bit size, value) and the empty name that ends them.
std::size_t exr_table(const bytes_t& b)
{
    std::size_t p = 8;
    for (;;) {
        const std::size_t name = p;
        while (b.at(p) != 0)
            ++p;
        if (p++ == name)
            return p;
        while (b.at(p) != 0)
            ++p;
        p += 1 + 4 + (std::size_t(b.at(p + 1)) | std::size_t(b.at(p + 2)) << 8 | std::size_t(b.at(p + 3)) << 16);
    }
}

// A PNG chunk with its CRC.
bytes_t chunk(const std::string& type, const bytes_t& data, std::uint32_t claimed_length = 0)
{
    bytes_t out(4);
    put_be(out, 0, claimed_length ? claimed_length : std::uint32_t(data.size()), 4);
    out = out + text_bytes(type) + data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 4; i < out.size(); ++i) {
        crc ^= out[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    bytes_t tail(4);
    put_be(tail, 0, ~crc, 4);
    return out + tail;
}

bytes_t png_header(std::uint32_t width, std::uint32_t height, int depth, int colour)
{
    bytes_t ihdr(13, 0);
    put_be(ihdr, 0, width, 4);
    put_be(ihdr, 4, height, 4);
    ihdr[8] = std::uint8_t(depth);
    ihdr[9] = std::uint8_t(colour);
    return bytes_t{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} + chunk("IHDR", ihdr);
}

// A little-endian TIFF of one uncompressed strip of 32-bit float RGB, with the given size
// and strip byte count, and `data` bytes of pixel data.
bytes_t float_tiff(std::uint32_t width, std::uint32_t height, std::uint32_t strip_bytes, std::size_t data)
{
    struct entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t extra = 8 + 2 + 11 * 12 + 4; // header, count, entries, next IFD
    const std::uint32_t bits_at = extra, format_at = extra + 6, data_at = extra + 12;
    const entry entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, bits_at}, {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, data_at},
        {277, 3, 1, 3}, {278, 4, 1, height}, {279, 4, 1, strip_bytes}, {284, 3, 1, 1}, {339, 3, 3, format_at},
    };
    bytes_t out = text_bytes("II*");
    out.push_back(0);
    put_le(out, 8, 4);
    put_le(out, 11, 2);
    for (const auto& e : entries) {
        put_le(out, e.tag, 2);
        put_le(out, e.type, 2);
        put_le(out, e.count, 4);
        put_le(out, e.value, 4);
    }
    put_le(out, 0, 4);
    for (int i = 0; i < 3; ++i)
        put_le(out, 32, 2);
    for (int i = 0; i < 3; ++i)
        put_le(out, 3, 2);
    return out + bytes_t(data, 0);
}

struct case_t {
    case_t(std::string n, bytes_t b, bool fail = true, std::string m = {}) : name(std::move(n)), bytes(std::move(b)), must_fail(fail), message(std::move(m)) {}
    std::string name; // the extension picks the reader
    bytes_t bytes;
    bool must_fail;
    std::string message; // the start of the expected message, when fixed
};

TEST(damaged_images, reads_end_in_an_error_without_hanging_or_bloating)
{
    scratch_dir dir;
    const any_image_t rgba = image_from_bytes<rgba8_pixel_t>(32, 24, random_bytes(32 * 24 * 4, 1));
    const any_image_t gray = image_from_bytes<gray8_pixel_t>(32, 24, random_bytes(32 * 24, 2));
    const any_image_t rgb = image_from_bytes<rgb8_pixel_t>(32, 24, random_bytes(32 * 24 * 3, 3));
    const std::pair<std::string, bytes_t> good[] = {
        {"png", written(dir, "a.png", rgba)}, {"jpg", written(dir, "a.jpg", gray)}, {"tif", written(dir, "a.tif", rgb)}, {"exr", written(dir, "a.exr", rgba)},
    };
    std::vector<case_t> cases;
    for (const auto& [ext, bytes] : good) {
        for (std::size_t cut : {std::size_t(20), bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 2})
            cases.push_back({"cut" + std::to_string(cut) + "." + ext, bytes_t(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut))});
        for (std::size_t k = 0; k < 24; ++k) {
            bytes_t flipped = bytes;
            flipped[k * bytes.size() / 24] ^= std::uint8_t(1u << (k % 8));
            cases.push_back({"flip" + std::to_string(k) + "." + ext, flipped, false});
        }
    }
    // A header of 16384 x 16384 16-bit RGBA and nothing to fill it with.
    cases.push_back({"huge.png", png_header(16384, 16384, 16, 6) + chunk("IDAT", {0x78, 0x9C, 0x03, 0x00}) + chunk("IEND", {}), true,
                     "png_reader: the file is too short for its image size"});
    // A text chunk that claims 1.5 GB.
    cases.push_back({"text.png", png_header(1, 1, 8, 0) + chunk("tEXt", text_bytes(std::string("Comment\0x", 9)), 0x5A000000u)});
    // A 16384 x 16384 float RGB TIFF whose strip claims far more than the file holds.
    cases.push_back({"huge.tif", float_tiff(16384, 16384, 0xFFFFFFF0u, 16384), true, "tiff_reader: image data lies past the end of the file"});
    cases.push_back({"short.tif", float_tiff(16384, 16384, 16384, 16384), true, "tiff_reader: "});
    // A grey JPEG whose frame header says 16384 x 16384 and whose data ends early.
    {
        bytes_t jpeg = good[1].second;
        const std::size_t sof = find(jpeg, "\xFF\xC0");
        put_be(jpeg, sof + 5, 16384, 2);
        put_be(jpeg, sof + 7, 16384, 2);
        jpeg.resize(jpeg.size() - 2); // no end marker
        cases.push_back({"huge.jpg", jpeg, true, "jpeg_reader: the file is too short for its image size"});
        bytes_t cut = good[1].second;
        cut.resize(cut.size() - 40);
        cases.push_back({"short.jpg", cut});
    }
    // An OpenEXR header attribute that claims 1.8 GB.
    {
        bytes_t exr = good[3].second;
        const std::size_t type = find(exr, "chlist");
        put_le_at(exr, type + 7, 1800000000u);
        cases.push_back({"attribute.exr", exr, true, "exr_reader: header attribute larger than the file"});
        // A data window of 16384 x 16384 over the same few kilobytes.
        bytes_t window = good[3].second;
        const std::size_t box = find(window, "box2i") + 6 + 4;
        put_le_at(window, box + 8, 16383 + std::uint32_t(window[box]));
        put_le_at(window, box + 12, 16383 + std::uint32_t(window[box + 4]));
        cases.push_back({"window.exr", window, true, "exr_reader: data window larger than the file"});
        // A chunk offset past the end of the file.
        bytes_t offset = good[3].second;
        put_le_at(offset, exr_table(offset), 0x7FFFFFF0u);
        cases.push_back({"offset.exr", offset, true, "exr_reader: chunk offset outside the file"});
    }

    int failures = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        write_file(path, c.bytes);
        auto image = boost::make_shared<any_image_t>();
        float gamma = 1.f;
        const auto start = std::chrono::steady_clock::now();
        try {
            read_image(path, image, &gamma);
            EXPECT_FALSE(c.must_fail) << c.name << " was read";
            EXPECT_TRUE(dimensions(*image).x <= 32 && dimensions(*image).y <= 24) << c.name;
        } catch (const std::exception& e) {
            ++failures;
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
            }
            // The message names the file and says what is wrong, not just that something is.
            const std::string what = e.what();
            const std::size_t named = what.find(" (" + path + ")");
            EXPECT_NE(named, std::string::npos) << c.name << ": " << what;
            EXPECT_GT(named, 0u) << c.name << ": " << what; // an empty reason said nothing
            EXPECT_EQ(what.find("fail to call setjmp()" + std::string(" (")), std::string::npos) << c.name << ": " << what;
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0) << c.name;
    }
    EXPECT_GT(failures, 30);
    EXPECT_LT(test_support::peak_resident_bytes(), 1ull << 30);
}

} // namespace
