#include "imaging/exr_header_scan.h"

#include "imaging/image_io_error.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace gilext {

namespace {

constexpr std::uint32_t long_names_flag = 0x400;
constexpr std::uint32_t multipart_flag = 0x1000;

[[noreturn]] void damaged(const char* what) { throw_io_failure(std::string("exr_reader: ") + what); }

// Reads the file sequentially, knowing how many bytes are left.
class scanner_t {
public:
    scanner_t(FILE* file, long long size, long long position) : file_(file), left_(size - position) {}

    std::uint32_t u32()
    {
        unsigned char b[4];
        take(b, 4);
        return le32(b);
    }
    // A zero-terminated name of at most `limit` characters.
    std::string name(std::size_t limit)
    {
        std::string text;
        for (;;) {
            unsigned char c;
            take(&c, 1);
            if (c == 0)
                return text;
            if (text.size() == limit)
                damaged("header name too long");
            text.push_back(char(c));
        }
    }
    void skip(long long bytes)
    {
        if (bytes > left_)
            damaged("header attribute larger than the file");
        if (std::fseek(file_, long(bytes), SEEK_CUR) != 0)
            damaged("cannot read the header");
        left_ -= bytes;
    }
    std::vector<unsigned char> bytes(long long n)
    {
        if (n > left_)
            damaged("header attribute larger than the file");
        std::vector<unsigned char> out(static_cast<std::size_t>(n));
        take(out.data(), out.size());
        return out;
    }
    long long left() const { return left_; }

    static std::uint32_t le32(const unsigned char* b)
    {
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }

private:
    void take(unsigned char* out, std::size_t n)
    {
        if (left_ < static_cast<long long>(n) || std::fread(out, 1, n, file_) != n)
            damaged("header ends early");
        left_ -= static_cast<long long>(n);
    }

    FILE* file_;
    long long left_;
};

// What the checks against the file's size need from a header.
struct layout_t {
    bool has_window = false;
    long long min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    int compression = -1;
    bool tiled = false;
    // Bytes of one pixel of raw data, summed over the channels (subsampled ones in part).
    double pixel_bytes = 0;
};

// The channel list: name, pixel type (0 uint, 1 half, 2 float), linear flag, three reserved
// bytes, x and y sampling; an empty name ends it.
double channel_bytes(const std::vector<unsigned char>& list)
{
    double bytes = 0;
    for (std::size_t p = 0; p < list.size() && list[p] != 0;) {
        while (p < list.size() && list[p] != 0)
            ++p;
        if (p + 1 + 16 > list.size())
            damaged("channel list ends early");
        const unsigned char* c = list.data() + p + 1;
        const std::uint32_t type = scanner_t::le32(c);
        const auto xs = static_cast<std::int32_t>(scanner_t::le32(c + 8)), ys = static_cast<std::int32_t>(scanner_t::le32(c + 12));
        if (xs < 1 || ys < 1)
            damaged("channel sampling below 1");
        bytes += (type == 1 ? 2.0 : 4.0) / (double(xs) * double(ys));
        p += 1 + 16;
    }
    return bytes;
}

// One header: attributes until an empty name. False when the header is empty (the end of
// a multi-part file's header list).
bool scan_header(scanner_t& s, std::size_t name_limit, layout_t& layout)
{
    for (bool any = false;; any = true) {
        const std::string name = s.name(name_limit);
        if (name.empty())
            return any;
        const std::string type = s.name(name_limit);
        if (type.empty())
            damaged("header attribute without a type");
        const auto size = static_cast<std::int32_t>(s.u32());
        if (size < 0)
            damaged("header attribute of negative size");
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            const auto v = s.bytes(16);
            layout.has_window = true;
            layout.min_x = static_cast<std::int32_t>(scanner_t::le32(&v[0]));
            layout.min_y = static_cast<std::int32_t>(scanner_t::le32(&v[4]));
            layout.max_x = static_cast<std::int32_t>(scanner_t::le32(&v[8]));
            layout.max_y = static_cast<std::int32_t>(scanner_t::le32(&v[12]));
        } else if (name == "compression" && type == "compression" && size == 1) {
            layout.compression = s.bytes(1)[0];
        } else if (name == "channels" && type == "chlist") {
            layout.pixel_bytes = channel_bytes(s.bytes(size));
        } else {
            layout.tiled = layout.tiled || name == "tiles";
            s.skip(size);
        }
    }
}

// Scan lines per chunk and the most a chunk's data can shrink, by compression (none, RLE,
// ZIPS, ZIP, PIZ, PXR24, B44, B44A, DWAA, DWAB): deflate reaches about 1:1032, PIZ's
// run-length Huffman code less; DWA packs a flat block to its DC value and deflates that.
struct compression_t {
    int lines;
    double ratio;
};
constexpr compression_t compressions[] = {{1, 1},     {1, 64},  {1, 2048}, {16, 2048}, {32, 2048},
                                          {16, 2048}, {32, 12}, {32, 12},  {32, 1 << 17}, {256, 1 << 17}};

// A single-part scan-line file: the chunk offset table that follows the header must fit in
// the file and point into it; and no part may claim more pixels than its bytes can hold.
void check_against_size(FILE* file, const layout_t& layout, bool single_part, scanner_t& s)
{
    if (!layout.has_window)
        return;
    const long long width = layout.max_x - layout.min_x + 1, height = layout.max_y - layout.min_y + 1;
    if (width < 1 || height < 1 || !image_size_allowed(width, height))
        damaged("invalid data window");
    if (layout.compression < 0 || layout.compression >= int(std::size(compressions)))
        return; // the library refuses it
    const compression_t c = compressions[layout.compression];
    const double raw_bytes = double(width) * double(height) * layout.pixel_bytes;
    if (raw_bytes > double(s.left()) * c.ratio)
        damaged("data window larger than the file");
    if (!single_part || layout.tiled)
        return;
    const long long chunks = (height + c.lines - 1) / c.lines;
    const long long table_end = s.left() - chunks * 8; // bytes after the table
    if (table_end < 0)
        damaged("chunk offset table larger than the file");
    const long table_start = std::ftell(file);
    const long long file_size = table_start + s.left();
    const auto table = s.bytes(chunks * 8);
    for (long long k = 0; k < chunks; ++k) {
        std::uint64_t offset = 0;
        for (int b = 7; b >= 0; --b)
            offset = offset << 8 | table[std::size_t(k * 8 + b)];
        // A chunk starts with its line number and data size, after the table.
        if (offset < std::uint64_t(table_start + chunks * 8) || offset > std::uint64_t(file_size - 8))
            damaged("chunk offset outside the file");
    }
}

} // namespace

void check_exr_headers(FILE* file)
{
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        damaged("cannot read the header");
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, start, SEEK_SET) != 0)
        damaged("cannot read the header");
    scanner_t s(file, size, start);
    if (s.u32() != 20000630u)
        damaged("not an OpenEXR file");
    const std::uint32_t version = s.u32();
    const std::size_t name_limit = (version & long_names_flag) ? 255 : 31;
    layout_t layout;
    if (version & multipart_flag) {
        while (scan_header(s, name_limit, layout)) {
        }
        check_against_size(file, layout, false, s);
    } else {
        scan_header(s, name_limit, layout);
        check_against_size(file, layout, true, s);
    }
    if (std::fseek(file, start, SEEK_SET) != 0)
        damaged("cannot read the header");
}

} // namespace gilext
