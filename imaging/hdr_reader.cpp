#include "imaging/hdr_reader.h"

#include "imaging/file_mgr.h"
#include "imaging/image_io_error.h"
#include "imaging/image_io_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gilext {

namespace {

constexpr std::size_t max_header_bytes = 1 << 20;
// The new run-length form exists only for scanlines of this many pixels.
constexpr int min_rle_width = 8;
constexpr int max_rle_width = 0x7fff;
// At most this many pixels per byte of pixel data; more than even long runs of the old
// run-length form give, so only absurd sizes are refused before allocating.
constexpr std::uint64_t max_pixels_per_byte = 256;

enum class line_end { newline, end_of_file, too_long };

// Reads up to the next line feed (not stored), giving up after `limit` bytes.
line_end read_line(FILE* file, std::string& line, std::size_t limit)
{
    line.clear();
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF)
            return line_end::end_of_file;
        if (c == '\n')
            return line_end::newline;
        if (line.size() == limit)
            return line_end::too_long;
        line.push_back(static_cast<char>(c));
    }
}

// "%2s %d %2s %d": two axis tokens of at most two characters, each followed by an integer.
bool parse_resolution(const std::string& line, long long& rows, long long& columns)
{
    const char* p = line.c_str();
    auto skip_blanks = [&] {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
    };
    auto axis = [&] {
        skip_blanks();
        int n = 0;
        while (n < 2 && *p != '\0' && *p != ' ' && !(*p >= '\t' && *p <= '\r')) {
            ++p;
            ++n;
        }
        return n > 0;
    };
    auto number = [&](long long& value) {
        skip_blanks();
        char* end = nullptr;
        errno = 0;
        value = std::strtoll(p, &end, 10);
        if (end == p || errno != 0)
            return false;
        p = end;
        return true;
    };
    return axis() && number(rows) && axis() && number(columns);
}

// The pixel data read so far, with bounds: every byte is taken through next().
class byte_source {
public:
    byte_source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t next()
    {
        if (position_ == size_)
            throw_io_failure("hdr_read_view: unexpected end of pixel data");
        return data_[position_++];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// New form: the four components one after another, each as packets, for n = min(width, L)
// pixels; pixels from n on keep the previous scanline's values.
void decode_new_form(byte_source& in, int length, int width, std::uint8_t* line)
{
    const int n = std::min(width, length);
    for (int component = 0; component < 4; ++component) {
        int i = 0;
        while (i < n) {
            const int count = in.next();
            if (count > 128) {
                const std::uint8_t value = in.next();
                for (int k = count - 128; k > 0 && i < n; --k, ++i)
                    line[4 * i + component] = value;
            } else {
                for (int k = count; k > 0 && i < n; --k, ++i)
                    line[4 * i + component] = in.next();
            }
        }
    }
}

// Flat and old form: four-byte pixels; a group 1, 1, 1, n repeats the previous pixel
// n << s times, s growing by 8 with every run code that directly follows another. A run code
// that opens a scanline repeats a black pixel.
void decode_old_form(byte_source& in, const std::uint8_t first[4], int width, std::uint8_t* line)
{
    std::uint8_t pixel[4] = {first[0], first[1], first[2], first[3]};
    std::uint8_t previous[4] = {0, 0, 0, 0};
    unsigned shift = 0;
    int i = 0;
    bool have_pixel = true;
    while (i < width) {
        if (!have_pixel)
            for (auto& b : pixel)
                b = in.next();
        have_pixel = false;
        if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
            const std::uint64_t count = std::uint64_t(pixel[3]) << (shift & 31);
            const int run = static_cast<int>(std::min<std::uint64_t>(count, std::uint64_t(width - i)));
            for (int k = 0; k < run; ++k, ++i)
                std::memcpy(line + 4 * i, previous, 4);
            shift += 8;
        } else {
            std::memcpy(line + 4 * i, pixel, 4);
            std::memcpy(previous, pixel, 4);
            ++i;
            shift = 0;
        }
    }
}

} // namespace

void decode_hdr_scanlines(const std::uint8_t* data, std::size_t size, int width, int height,
    std::uint8_t* first, std::ptrdiff_t row_stride)
{
    if (width <= 0 || height <= 0)
        return;
    byte_source in(data, size);
    std::vector<std::uint8_t> line(std::size_t(width) * 4, 0);
    const bool rle_width = width >= min_rle_width && width <= max_rle_width;
    for (int y = 0; y < height; ++y) {
        std::uint8_t head[4];
        for (auto& b : head)
            b = in.next();
        if (rle_width && head[0] == 2 && head[1] == 2 && (head[2] & 0x80) == 0)
            decode_new_form(in, head[2] * 256 + head[3], width, line.data());
        else
            decode_old_form(in, head, width, line.data());
        std::memcpy(first + y * row_stride, line.data(), line.size());
    }
}

hdr_reader::hdr_reader(boost::shared_ptr<FILE> file)
    : file_(std::move(file))
{
    FILE* f = file_.get();
    std::string line;
    const line_end signature = read_line(f, line, 10);
    if (line != "#?RADIANCE" || signature == line_end::too_long)
        throw_io_failure("hdr_reader: failed to open file");
    if (signature != line_end::newline)
        throw_io_failure("hdr_reader: broken file");

    std::size_t header_bytes = 0;
    for (;;) {
        const line_end end = read_line(f, line, max_header_bytes);
        if (end != line_end::newline)
            throw_io_failure("hdr_reader: broken file");
        if (line.empty())
            break;
        header_bytes += line.size() + 1;
        if (header_bytes > max_header_bytes)
            throw_io_failure("hdr_reader: broken file");
    }

    const line_end end = read_line(f, line, 256);
    if (end == line_end::end_of_file)
        throw_io_failure("hdr_reader: broken file");
    long long rows = 0, columns = 0;
    if (end == line_end::too_long || !parse_resolution(line, rows, columns) || !image_size_allowed(columns, rows))
        throw_io_failure("hdr_reader: invalid resolution line");

    // Every scanline takes at least four bytes, and no encoding packs more than
    // max_pixels_per_byte pixels into a byte.
    const std::uint64_t available = remaining_bytes(f);
    if (std::uint64_t(rows) * 4 > available || std::uint64_t(rows) * std::uint64_t(columns) > available * max_pixels_per_byte)
        throw_io_failure("hdr_reader: broken file");
    height_ = static_cast<int>(rows);
    width_ = static_cast<int>(columns);
}

void hdr_reader::apply(const any_image_view_t& view)
{
    const raw_view_t raw = raw_view(view);
    if (raw.width != width_ || raw.height != height_)
        throw_io_failure("hdr_read_view: input view size does not match HDR file size");
    if (raw.index != rgbe8_index)
        throw_io_failure("hdr_read_view: input view type is incompatible with the image type");
    std::vector<std::uint8_t> data;
    if (!read_rest(file_.get(), data, remaining_bytes(file_.get())))
        throw_io_failure("hdr_read_view: unexpected end of pixel data");
    decode_hdr_scanlines(data.data(), data.size(), width_, height_, raw.first, raw.row_stride);
}

void hdr_reader_dynamic::read_image(any_image_t& image)
{
    prepare_image(image, rgbe8_index, width_, height_);
    apply(boost::gil::view(image));
}

} // namespace gilext
