/*
 * Reads an uncompressed 24- or 32-bit bitmap into an rgb8 image in two stages. The constructor
 * reads the first 54 bytes and accepts them as a 40-byte information header, or else as a 12-byte
 * core header. It refuses other bit counts and checks the pixel data's offset and length against
 * the file's length before anything is allocated. apply then reads the rows into a view of the
 * same size, turning blue-green-red bytes or bit-field words into RGB. The dynamic reader's
 * read_image sizes the image from the header first.
 */
#include "imaging/bmp_reader.h"

#include "imaging/file_mgr.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace gilext {

namespace {

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_end = 54;
// The file header plus the 12-byte core header: the fewest bytes that any accepted header needs.
constexpr std::uint32_t core_header_end = 26;
constexpr std::uint32_t bitfield_masks_size = 12;

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::int32_t s32(const std::uint8_t* p) { return static_cast<std::int32_t>(u32(p)); }

bool known_bit_count(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// The 40-byte information header. Returns false when it does not hold; a plane count
// of 0 or less under an otherwise valid header is an error of its own.
bool read_info_header(const std::uint8_t* h, bmp_header_t& out)
{
    const std::int32_t width = s32(h + 18);
    const std::int32_t height = s32(h + 22);
    const std::int16_t planes = static_cast<std::int16_t>(u16(h + 26));
    const int bits = u16(h + 28);
    const std::uint32_t compression = u32(h + 30);
    // Codes 0 to 2 pass for any bit count; code 3 (bit fields) passes only with 16- or 32-bit
    // pixels; the constructor still refuses every bit count but 24 and 32.
    const bool compression_ok = compression <= 2 || (compression == 3 && (bits == 16 || bits == 32));
    if (!(h[0] == 'B' && h[1] == 'M' && u32(h + 14) == 40 && height != 0 && width >= 1 && planes <= 1
            && compression_ok && known_bit_count(bits)))
        return false;
    // Only plane counts of 0 or below reach here, since values above 1 already failed the test;
    // they throw instead of falling back to the core header.
    if (planes != 1)
        throw_io_failure("bmp_read: invalid biPlanes in header");
    // INT_MIN has no positive counterpart, so negating it below would overflow.
    if (height == INT_MIN)
        throw_io_failure("bmp_read: invalid image size");
    out.core = false;
    out.width = width;
    // A negative height marks top-down rows and the stored height is its magnitude, e.g. -480
    // gives 480 with top_down set.
    out.height = height < 0 ? -height : height;
    out.top_down = height < 0;
    out.bit_count = bits;
    out.compression = compression;
    out.data_offset = u32(h + 10);
    return true;
}

// The 12-byte core header after the file header.
bool read_core_header(const std::uint8_t* h, bmp_header_t& out)
{
    const int bits = u16(h + 24);
    // Width, height and planes are 16-bit fields here, and the data must start after the 26 header
    // bytes; a core header has no compression field, so compression is set to 0.
    if (!(h[0] == 'B' && h[1] == 'M' && u32(h + 10) >= core_header_end && u32(h + 14) >= 12 && u16(h + 18) != 0
            && u16(h + 20) != 0 && u16(h + 22) == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 24)))
        return false;
    out.core = true;
    out.width = u16(h + 18);
    out.height = u16(h + 20);
    out.top_down = false;
    out.bit_count = bits;
    out.compression = 0;
    out.data_offset = u32(h + 10);
    return true;
}

std::uint64_t row_bytes(const bmp_header_t& h)
{
    // 24-bit rows are padded to a multiple of four bytes, and width % 4 is exactly that padding,
    // e.g. width 3 gives 9 + 3 = 12 bytes; 32-bit rows need no padding.
    return h.bit_count == 24 ? std::uint64_t(h.width) * 3 + std::uint64_t(h.width % 4) : std::uint64_t(h.width) * 4;
}

// Offset and length checks against the file's own length, before any allocation.
void check_data_bounds(const bmp_header_t& h, std::uint64_t file_length)
{
    if (!image_size_allowed(h.width, h.height))
        throw_io_failure("bmp_read: invalid image size");
    // Bit-field masks are read from the 12 bytes just before the pixel data, so the offset must be
    // at least 54 + 12 = 66; apply relies on this when it seeks back.
    if (h.bit_count == 32 && h.compression == 3 && h.data_offset < info_header_end + bitfield_masks_size)
        throw_io_failure("bmp_read: invalid bit-field offset");
    // The last row's padding may be missing; every pixel byte must be there.
    const std::uint64_t pixel_bytes = h.bit_count == 24 ? std::uint64_t(h.width) * 3 : std::uint64_t(h.width) * 4;
    // Height is at least 1 after either header check. For example, width 3, height 2 at 24 bits
    // needs 12 * 1 + 9 = 21 bytes from the data offset.
    const std::uint64_t needed = row_bytes(h) * std::uint64_t(h.height - 1) + pixel_bytes;
    // The second test subtracts instead of adding offset and needed, so it cannot overflow once
    // the first test has passed.
    if (h.data_offset > file_length || needed > file_length - h.data_offset)
        throw_io_failure("bmp_read: file too short for its image size");
}

// These are the masks for 32-bit pixels without bit fields: the little-endian word of blue, green,
// red and a fourth byte puts red in bits 16 to 23.
struct channel_masks {
    std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;
};

} // namespace

std::uint8_t bmp_bitfield_channel(std::uint32_t word, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    // width counts the run of ones upward from the mask's lowest set bit; for mask 0xF800 the
    // shift is 11 and the width 5, so a full field of 31 becomes 31 << 3 = 248.
    const int width = std::countr_one(mask >> shift);
    const std::uint32_t field = (word & mask) >> shift;
    if (width < 8)
        return static_cast<std::uint8_t>(field << (8 - width));
    return static_cast<std::uint8_t>(field >> (width - 8));
}

bmp_reader::bmp_reader(boost::shared_ptr<FILE> file)
    : file_(std::move(file))
{
    FILE* f = file_.get();
    // Measured before the header is read, so it counts the bytes from where the reader starts.
    const std::uint64_t file_length = remaining_bytes(f);
    std::uint8_t h[info_header_end] = {};
    const std::size_t got = std::fread(h, 1, sizeof h, f);
    if (got < core_header_end)
        throw_io_failure("bmp_read: invalid header");
    // The information header is tried only when all 54 bytes arrived; otherwise, or when its test
    // fails, the same bytes are tried as a core header.
    if (!(got == sizeof h && read_info_header(h, header_))) {
        if (!read_core_header(h, header_))
            throw_io_failure("bmp_read: invalid header");
    }
    if (header_.bit_count != 24 && header_.bit_count != 32)
        throw_io_failure("bmp_read: bitcount not supported");
    check_data_bounds(header_, file_length);
}

void bmp_reader::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    if (raw.width != header_.width || raw.height != header_.height)
        throw_io_failure("bmp_read_view: input view size does not match BMP file size");
    if (raw.index != rgb8_index)
        throw_io_failure("bmp_read_view: input view type is incompatible with the image type");

    FILE* f = file_.get();
    channel_masks masks;
    if (header_.bit_count == 32 && header_.compression == 3) {
        std::uint8_t m[bitfield_masks_size];
        // data_offset is at least 66 here because of check_data_bounds, so the subtraction cannot
        // wrap.
        if (std::fseek(f, long(header_.data_offset - bitfield_masks_size), SEEK_SET) != 0 || !read_exact(f, m, sizeof m))
            throw_io_failure("bmp_read_view: failed to read pixel data");
        masks = {u32(m), u32(m + 4), u32(m + 8)};
    }
    if (std::fseek(f, long(header_.data_offset), SEEK_SET) != 0)
        throw_io_failure("bmp_read_view: failed to read pixel data");

    const int width = header_.width;
    const int height = header_.height;
    const std::size_t stored = header_.bit_count == 24 ? std::size_t(width) * 3 : std::size_t(width) * 4;
    const std::size_t padding = header_.bit_count == 24 ? std::size_t(width % 4) : 0;
    std::vector<std::uint8_t> row(stored + padding);
    for (int i = 0; i < height; ++i) {
        const bool last = i == height - 1;
        // The last row is read without its padding, matching the length check, so a file that ends
        // right after its last pixel byte still reads.
        if (!read_exact(f, row.data(), last ? stored : row.size()))
            throw_io_failure("bmp_read_view: failed to read pixel data");
        // Stored rows run bottom-up unless top_down is set, so file row 0 then fills view row
        // height - 1.
        std::uint8_t* out = raw.row(header_.top_down ? i : height - 1 - i);
        if (header_.bit_count == 24) {
            for (int j = 0; j < width; ++j) {
                out[3 * j + 0] = row[3 * j + 2];
                out[3 * j + 1] = row[3 * j + 1];
                out[3 * j + 2] = row[3 * j + 0];
            }
        } else {
            for (int j = 0; j < width; ++j) {
                // Each pixel is one little-endian word; the channels are cut out by mask and any
                // fourth channel is dropped.
                const std::uint32_t word = u32(row.data() + 4 * j);
                out[3 * j + 0] = bmp_bitfield_channel(word, masks.red);
                out[3 * j + 1] = bmp_bitfield_channel(word, masks.green);
                out[3 * j + 2] = bmp_bitfield_channel(word, masks.blue);
            }
        }
    }
}

void bmp_reader_dynamic::read_image(any_image_t& image)
{
    // Allocates an rgb8 image of the header's size, so apply's size and type checks pass.
    prepare_image(image, rgb8_index, header_.width, header_.height);
    apply(boost::gil::view(image));
}

} // namespace gilext
