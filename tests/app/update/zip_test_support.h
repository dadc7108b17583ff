#pragma once

// Archives made by the tests, byte for byte (names and attributes exactly as given, so an
// archive can hold what no well-behaved tool writes), and snapshots of folder trees.

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace zip_test {

namespace fs = boost::filesystem;

struct item_t {
    std::string name;
    std::string bytes;
    // The Unix file mode, type bits included; 0 with `system` 0 for an archive made on DOS.
    std::uint32_t mode = 0100644;
    unsigned system = 3;
    std::uint32_t dos_attributes = 0;
    bool deflated = false;
    // The unpacked size the archive declares; -1: the true one.
    std::int64_t declared_size = -1;
};

// Raw deflate data (no zlib header), as zip entries hold it.
inline std::string deflate_raw(const std::string& bytes)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void put(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A zip archive of stored (uncompressed) or deflated entries.
inline std::string make_zip(const std::vector<item_t>& items)
{
    std::string local, central;
    for (const item_t& item : items) {
        const std::uint32_t crc = crc32(item.bytes);
        const std::size_t offset = local.size();
        const std::string data = item.deflated ? deflate_raw(item.bytes) : item.bytes;
        const std::uint64_t size = item.declared_size >= 0 ? std::uint64_t(item.declared_size) : item.bytes.size();
        const unsigned method = item.deflated ? 8 : 0;
        put(local, 0x04034b50, 4);
        put(local, 20, 2);
        put(local, 0, 2); // flags
        put(local, method, 2);
        put(local, 0, 4); // time and date
        put(local, crc, 4);
        put(local, data.size(), 4);
        put(local, size, 4);
        put(local, item.name.size(), 2);
        put(local, 0, 2);
        local += item.name + data;

        put(central, 0x02014b50, 4);
        put(central, (item.system << 8) | 20, 2);
        put(central, 20, 2);
        put(central, 0, 2);
        put(central, method, 2);
        put(central, 0, 4);
        put(central, crc, 4);
        put(central, data.size(), 4);
        put(central, size, 4);
        put(central, item.name.size(), 2);
        put(central, 0, 2); // extra
        put(central, 0, 2); // comment
        put(central, 0, 2); // disk
        put(central, 0, 2); // internal attributes
        put(central, (std::uint64_t(item.mode) << 16) | item.dos_attributes, 4);
        put(central, offset, 4);
        central += item.name;
    }
    std::string end;
    put(end, 0x06054b50, 4);
    put(end, 0, 4);
    put(end, items.size(), 2);
    put(end, items.size(), 2);
    put(end, central.size(), 4);
    put(end, local.size(), 4);
    put(end, 0, 2);
    return local + central + end;
}

inline item_t folder(const std::string& name, std::uint32_t mode = 040755)
{
    return {name, {}, mode};
}

// What a tree holds: per path below the root, its kind, permission bits and bytes (a
// link's target for a link).
struct node_t {
    char kind = '?';
    unsigned mode = 0;
    std::string bytes;
    bool operator==(const node_t& o) const { return kind == o.kind && mode == o.mode && bytes == o.bytes; }
};
using tree_t = std::map<std::string, node_t>;

inline tree_t snapshot(const fs::path& root)
{
    tree_t tree;
    if (!fs::exists(fs::symlink_status(root)))
        return tree;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const fs::path path = it->path();
        struct stat st {};
        ::lstat(path.c_str(), &st);
        node_t node;
        node.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            node.kind = 'l';
            node.bytes = fs::read_symlink(path).string();
        } else if (S_ISDIR(st.st_mode)) {
            node.kind = 'd';
        } else {
            node.kind = 'f';
            std::ifstream in(path.string(), std::ios::binary);
            node.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        tree[path.lexically_relative(root).string()] = node;
    }
    return tree;
}

inline std::string describe(const tree_t& tree)
{
    std::string text;
    for (const auto& [path, node] : tree)
        text += std::string(1, node.kind) + " " + std::to_string(node.mode) + " " + path + " (" +
                std::to_string(node.bytes.size()) + " bytes)\n";
    return text;
}

} // namespace zip_test
