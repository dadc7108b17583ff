#include "imaging/exr_header_scan.h"

#include "imaging/image_io_error.h"

#include <cstdint>
#include <cstring>
#include <string>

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
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    }
    // A zero-terminated name of at most `limit` characters; its length.
    std::size_t name(std::size_t limit)
    {
        for (std::size_t n = 0;; ++n) {
            unsigned char c;
            take(&c, 1);
            if (c == 0)
                return n;
            if (n == limit)
                damaged("header name too long");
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

// One header: attributes until an empty name. False when the header is empty (the end of
// a multi-part file's header list).
bool scan_header(scanner_t& s, std::size_t name_limit)
{
    for (bool any = false;; any = true) {
        if (s.name(name_limit) == 0)
            return any;
        if (s.name(name_limit) == 0)
            damaged("header attribute without a type");
        const auto size = static_cast<std::int32_t>(s.u32());
        if (size < 0)
            damaged("header attribute of negative size");
        s.skip(size);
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
    if (version & multipart_flag) {
        while (scan_header(s, name_limit)) {
        }
    } else {
        scan_header(s, name_limit);
    }
    if (std::fseek(file, start, SEEK_SET) != 0)
        damaged("cannot read the header");
}

} // namespace gilext
