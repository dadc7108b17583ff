/*
 * Reads a zip archive's central directory straight from the file. find_directory scans the tail
 * backwards for the end record and follows the ZIP64 locator when a field there is saturated.
 * read_zip_directory then reads the directory in one piece and walks its fixed 46-byte records,
 * taking oversized values from each entry's ZIP64 extra field. Any size or signature that does not
 * fit empties the whole result rather than giving part of it.
 */
#include "app/update/zip_directory.h"

#include <algorithm>
#include <fstream>

namespace app {
namespace {

constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t central_signature = 0x02014b50;
constexpr std::size_t end_size = 22;
constexpr std::size_t largest_comment = 0xFFFF;

// Little-endian fields of a byte buffer; reads past the end give 0, and the callers check
// the sizes they rely on first.
struct bytes_t {
    const std::string& data;
    // Example: bytes 0x34 then 0x12 read with width 2 give 0x1234; the loop starts at the last
    // byte, so each shift moves the later bytes higher.
    std::uint64_t at(std::size_t offset, int width) const
    {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            const std::size_t p = offset + static_cast<std::size_t>(i);
            value = (value << 8) | (p < data.size() ? static_cast<unsigned char>(data[p]) : 0u);
        }
        return value;
    }
};

bool read_at(std::ifstream& in, std::uint64_t offset, std::size_t size, std::string& out)
{
    out.assign(size, '\0');
    // A previous short read leaves eof or fail set, which would make seekg and read fail; clearing
    // first lets each read stand alone.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(size)));
}

struct directory_place_t {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

std::optional<directory_place_t> find_directory(std::ifstream& in, std::uint64_t file_size)
{
    if (file_size < end_size)
        return std::nullopt;
    const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, end_size + largest_comment);
    std::string tail;
    if (!read_at(in, file_size - tail_size, static_cast<std::size_t>(tail_size), tail))
        return std::nullopt;
    const bytes_t bytes{tail};
    // The candidate offsets run from the last place where a whole record fits back to the start,
    // so the record nearest the end of the file wins.
    for (std::size_t end = tail.size() - end_size + 1; end-- > 0;) {
        if (bytes.at(end, 4) != end_signature)
            continue;
        directory_place_t place{bytes.at(end + 10, 2), bytes.at(end + 12, 4), bytes.at(end + 16, 4)};
        // Any field at its largest value marks a ZIP64 archive, whose real values are in the ZIP64
        // end record.
        if (place.entries != 0xFFFF && place.size != 0xFFFFFFFF && place.offset != 0xFFFFFFFF)
            return place;
        // ZIP64: the locator stands right before the end record and points at the larger one.
        const std::uint64_t end_offset = file_size - tail_size + end;
        std::string locator, zip64_end;
        // The locator is 20 bytes long and holds the ZIP64 end record's offset at byte 8; a
        // missing locator ends the search instead of trying an earlier signature.
        if (end_offset < 20 || !read_at(in, end_offset - 20, 20, locator) || bytes_t{locator}.at(0, 4) != zip64_locator_signature)
            return std::nullopt;
        if (!read_at(in, bytes_t{locator}.at(8, 8), 56, zip64_end) || bytes_t{zip64_end}.at(0, 4) != zip64_end_signature)
            return std::nullopt;
        const bytes_t z{zip64_end};
        return directory_place_t{z.at(32, 8), z.at(40, 8), z.at(48, 8)};
    }
    return std::nullopt;
}

// The fields of a ZIP64 entry that are too large for the central record (marked there as
// 0xFFFFFFFF) sit in its extra field (id 1), in this order: size, packed size, local header
// offset, each present only when marked. False when a marked one is missing.
bool read_zip64_fields(const std::string& extra, std::uint64_t& size, std::uint64_t& compressed, std::uint64_t& offset)
{
    const bytes_t bytes{extra};
    // Each extra block is a 2-byte id and a 2-byte length, followed by that many bytes; a block
    // that runs past the end fails the entry.
    for (std::size_t p = 0; p + 4 <= extra.size();) {
        const auto id = bytes.at(p, 2);
        const auto length = static_cast<std::size_t>(bytes.at(p + 2, 2));
        if (p + 4 + length > extra.size())
            return false;
        if (id == 1) {
            std::size_t at = p + 4;
            // Example: when only the offset is marked, one 8-byte value sits right after the block
            // header and goes into offset.
            for (std::uint64_t* field : {&size, &compressed, &offset}) {
                if (*field != 0xFFFFFFFF)
                    continue;
                if (at + 8 > p + 4 + length)
                    return false;
                *field = bytes.at(at, 8);
                at += 8;
            }
            return true;
        }
        p += 4 + length;
    }
    // Without an id 1 block, the entry is well-formed only if none of its fields was marked.
    return size != 0xFFFFFFFF && compressed != 0xFFFFFFFF && offset != 0xFFFFFFFF;
}

} // namespace

std::optional<std::vector<zip_directory_entry_t>> read_zip_directory(const boost::filesystem::path& archive)
{
    std::ifstream in(archive.string(), std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const auto file_size = static_cast<std::uint64_t>(in.tellg());
    const std::optional<directory_place_t> place = find_directory(in, file_size);
    // The directory must lie wholly inside the file; the second test is written as a subtraction
    // so the sum cannot wrap around.
    if (!place || place->offset > file_size || place->size > file_size - place->offset)
        return std::nullopt;
    std::string directory;
    if (!read_at(in, place->offset, static_cast<std::size_t>(place->size), directory))
        return std::nullopt;

    const bytes_t bytes{directory};
    std::vector<zip_directory_entry_t> entries;
    std::size_t p = 0;
    // The entry count from the end record drives the loop, so a directory with fewer well-formed
    // records than it claims fails as a whole.
    for (std::uint64_t i = 0; i < place->entries; ++i) {
        if (p + 46 > directory.size() || bytes.at(p, 4) != central_signature)
            return std::nullopt;
        const auto name_size = static_cast<std::size_t>(bytes.at(p + 28, 2));
        const auto extra_size = static_cast<std::size_t>(bytes.at(p + 30, 2));
        const auto comment_size = static_cast<std::size_t>(bytes.at(p + 32, 2));
        const std::size_t next = p + 46 + name_size + extra_size + comment_size;
        if (next > directory.size())
            return std::nullopt;
        zip_directory_entry_t entry;
        // Offset 5 is the high byte of "version made by"; the other offsets are the record's fixed
        // fields.
        entry.system = static_cast<unsigned>(bytes.at(p + 5, 1));
        entry.external_attributes = static_cast<std::uint32_t>(bytes.at(p + 38, 4));
        entry.name = directory.substr(p + 46, name_size);
        entry.local_header_offset = bytes.at(p + 42, 4);
        entry.compressed_size = bytes.at(p + 20, 4);
        entry.size = bytes.at(p + 24, 4);
        if (!read_zip64_fields(directory.substr(p + 46 + name_size, extra_size), entry.size, entry.compressed_size,
                               entry.local_header_offset))
            return std::nullopt;
        entries.push_back(std::move(entry));
        p = next;
    }
    return entries;
}

} // namespace app
