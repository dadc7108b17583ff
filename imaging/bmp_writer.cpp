/*
 * Writes any image view as an uncompressed 24-bit bitmap: the 54-byte header with a positive
 * height, then each row from the bottom up, converted to 8-bit RGB, reordered to blue, green, red
 * and padded.
 */
#include "imaging/bmp_writer.h"

#include "imaging/file_mgr_output.h"
#include "imaging/image_io_convert.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace gilext {

namespace {

void put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

} // namespace

void bmp_writer::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    // Keeps 3 * width + padding and the header's signed width and height within 32 bits.
    if (raw.width > INT32_MAX / 4 || raw.height > INT32_MAX)
        throw_io_failure("bmp_writer: image too large");
    const std::uint32_t width = std::uint32_t(raw.width);
    const std::uint32_t height = std::uint32_t(raw.height);
    const std::uint32_t padding = width % 4;
    // width % 4 pads 3 * width to a multiple of four; for example, width 5 gives 15 + 1 = 16
    // bytes.
    const std::uint32_t row_length = 3 * width + padding;

    std::uint8_t header[54] = {'B', 'M'};
    put32(header + 2, height * row_length + 54);
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, width);
    put32(header + 22, height);
    put16(header + 26, 1);
    put16(header + 28, 24);
    file_.write(header, sizeof header, "bmp_writer");

    std::vector<std::uint8_t> rgb(std::size_t(width) * 3);
    // Zero-filled once; each row rewrites only its first 3 * width bytes, so the padding stays
    // zero.
    std::vector<std::uint8_t> row(row_length, 0);
    for (std::ptrdiff_t y = raw.height - 1; y >= 0; --y) {
        convert_row_to_8bit(raw, y, 3, rgb.data());
        for (std::uint32_t x = 0; x < width; ++x) {
            row[3 * x + 0] = rgb[3 * x + 2];
            row[3 * x + 1] = rgb[3 * x + 1];
            row[3 * x + 2] = rgb[3 * x + 0];
        }
        file_.write(row.data(), row.size(), "bmp_writer");
    }
}

} // namespace gilext
