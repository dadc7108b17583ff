/*
 * Reads 24- and 32-bit TGA images, plain or run-length encoded. The constructor reads and checks
 * the 18-byte header and leaves the file at the pixel data. apply then checks the view's size and
 * type and decodes all pixels into one buffer, reversing each pixel's first three bytes. It copies
 * the rows into the view, flipping them vertically unless the origin is at the top and
 * horizontally when it is on the right. apply reads from wherever the file stands, so it expects
 * the position the constructor left.
 */
#include "imaging/tga_reader.h"

#include "imaging/file_mgr.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <cstring>
#include <vector>

namespace gilext {

namespace {

constexpr std::uint8_t uncompressed_form[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t compressed_form[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int max_packet_pixels = 128;

// Reverses the order of the first three bytes of a file pixel; a fourth byte, present only at 32
// bits, is copied in place.
void store_pixel(std::uint8_t* out, const std::uint8_t* bgr, int bytes_per_pixel)
{
    out[0] = bgr[2];
    out[1] = bgr[1];
    out[2] = bgr[0];
    if (bytes_per_pixel == 4)
        out[3] = bgr[3];
}

} // namespace

tga_reader::tga_reader(boost::shared_ptr<FILE> file)
    : file_(std::move(file))
{
    FILE* f = file_.get();
    std::uint8_t form[12];
    if (!read_exact(f, form, sizeof form))
        throw_io_failure("tga_check_validity: fail to read file header");
    // The first twelve bytes must equal one of the two fixed forms exactly, and which one matches
    // decides whether the data is run-length encoded.
    if (std::memcmp(form, uncompressed_form, sizeof form) == 0)
        header_.compressed = false;
    else if (std::memcmp(form, compressed_form, sizeof form) == 0)
        header_.compressed = true;
    else
        throw_io_failure("tga_check_validity: invalid tga file");

    std::uint8_t info[6];
    if (!read_exact(f, info, sizeof info))
        throw_io_failure("tga_check_validity: fail to read header");
    // Sides are little-endian 16-bit values: bytes 0x20, 0x03 give 800.
    header_.width = info[0] | info[1] << 8;
    header_.height = info[2] | info[3] << 8;
    header_.depth = info[4];
    if (header_.width == 0 || header_.height == 0 || (header_.depth != 24 && header_.depth != 32))
        throw_io_failure("tga_check_validity: invalid image information");
    header_.bytes_per_pixel = header_.depth / 8;
    header_.alpha = header_.depth != 24;
    // Bits 4 and 5 of the descriptor byte give the horizontal and vertical origin.
    header_.right_to_left = (info[5] & 0x10) != 0;
    header_.top_down = (info[5] & 0x20) != 0;

    // The data must be able to hold the image: all of it when uncompressed, at least one
    // packet of at most 128 pixels per (1 + bytes per pixel) bytes when run-length encoded.
    const std::uint64_t pixels = std::uint64_t(header_.width) * std::uint64_t(header_.height);
    // Example: 1000 x 1000 at 32 bits run-length encoded needs at least ceil(10^6 / 128) = 7813
    // packets of 5 bytes, which is 39065 bytes; uncompressed at 24 bits it needs 3000000.
    const std::uint64_t needed = header_.compressed
        ? (pixels + max_packet_pixels - 1) / max_packet_pixels * std::uint64_t(1 + header_.bytes_per_pixel)
        : pixels * std::uint64_t(header_.bytes_per_pixel);
    // This rejection comes before apply allocates the whole-image buffer.
    if (!image_size_allowed(header_.width, header_.height) || needed > remaining_bytes(f))
        throw_io_failure(header_.compressed ? "tga_check_validity: image data exceeds file size"
                                            : "read_tga: fail to read image data");
}

void read_tga(FILE* file, const tga_header_t& header, std::uint8_t* pixels)
{
    const std::size_t bpp = std::size_t(header.bytes_per_pixel);
    const std::size_t row = std::size_t(header.width) * bpp;
    std::vector<std::uint8_t> bgr(row);
    // Rows are stored in file order; apply does the flipping.
    for (int y = 0; y < header.height; ++y) {
        if (!read_exact(file, bgr.data(), row))
            throw_io_failure("read_tga: fail to read image data");
        std::uint8_t* out = pixels + std::size_t(y) * row;
        for (int x = 0; x < header.width; ++x)
            store_pixel(out + x * bpp, bgr.data() + x * bpp, header.bytes_per_pixel);
    }
}

void read_compressed_tga(FILE* file, const tga_header_t& header, std::uint8_t* pixels)
{
    const std::size_t bpp = std::size_t(header.bytes_per_pixel);
    const std::uint64_t n = std::uint64_t(header.width) * std::uint64_t(header.height);
    std::uint64_t c = 0;
    std::uint8_t bgr[4];
    while (c < n) {
        const int h = std::fgetc(file);
        if (h == EOF)
            throw_io_failure("read_compressed_tga:Could not read RLE header");
        // A header byte below 128 starts a raw packet of h + 1 pixels, each read from the file. A
        // byte of 128 or more starts a run of h - 127 copies of one pixel; for example, 131 gives
        // 4. Packets may cross row ends, since pixels are counted over the whole image.
        if (h < 128) {
            for (int k = 0; k <= h; ++k) {
                if (!read_exact(file, bgr, bpp))
                    throw_io_failure("read_compressed_tga:Could not read image data");
                // A packet reaching past the image's pixel count throws instead of writing past
                // the buffer.
                if (c == n)
                    throw_io_failure("read_compressed_tga:Too many pixels read");
                store_pixel(pixels + c * bpp, bgr, header.bytes_per_pixel);
                ++c;
            }
        } else {
            if (!read_exact(file, bgr, bpp))
                throw_io_failure("read_compressed_tga:Could not read from file");
            for (int k = 0; k < h - 127; ++k) {
                if (c == n)
                    throw_io_failure("read_compressed_tga:Too many pixels read");
                store_pixel(pixels + c * bpp, bgr, header.bytes_per_pixel);
                ++c;
            }
        }
    }
}

void tga_reader::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    if (raw.width != header_.width || raw.height != header_.height)
        throw_io_failure("tga_read_view::apply(): input view size does not match TGA file size");
    if (raw.index != (header_.alpha ? rgba8_index : rgb8_index))
        throw_io_failure("tga_read_view: input view type is incompatible with the image type");

    const std::size_t bpp = std::size_t(header_.bytes_per_pixel);
    const std::size_t row = std::size_t(header_.width) * bpp;
    std::vector<std::uint8_t> buffer(row * std::size_t(header_.height));
    if (header_.compressed)
        read_compressed_tga(file_.get(), header_, buffer.data());
    else
        read_tga(file_.get(), header_, buffer.data());

    // File row r is the picture's bottom row r unless the origin is at the top.
    for (int y = 0; y < header_.height; ++y) {
        // Example: with height 4 stored bottom-up, view row 0 takes buffer row 3.
        const std::uint8_t* in = buffer.data() + std::size_t(header_.top_down ? y : header_.height - 1 - y) * row;
        std::uint8_t* out = raw.row(y);
        if (!header_.right_to_left) {
            std::memcpy(out, in, row);
        } else {
            // View column x takes stored pixel width - 1 - x.
            for (int x = 0; x < header_.width; ++x)
                std::memcpy(out + x * bpp, in + (header_.width - 1 - x) * bpp, bpp);
        }
    }
}

void tga_reader_dynamic::read_image(any_image_t& image)
{
    // Prepares the image with the type index and sides that apply then checks for.
    prepare_image(image, header_.alpha ? rgba8_index : rgb8_index, header_.width, header_.height);
    apply(boost::gil::view(image));
}

} // namespace gilext
