#pragma once

// The central directory of a zip archive as it is stored: names as raw bytes and the
// attributes as written. The toolkit's zip reader tidies both (it drops a leading "/" and
// rewrites a link's file type as a plain file's), so the checks before unpacking read
// them here.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct zip_directory_entry_t {
    std::string name;
    // The high byte of "version made by": 3 for Unix, whose attributes hold a file mode in
    // their upper 16 bits.
    unsigned system = 0;
    std::uint32_t external_attributes = 0;
    // Where its local header starts; it names the same entry in the toolkit's reader.
    std::uint64_t local_header_offset = 0;
    // The sizes the archive declares for it (ZIP64 ones included), packed and unpacked.
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
};

// The entries in directory order, or nothing when the file cannot be read or holds no
// well-formed directory (ZIP64 included).
std::optional<std::vector<zip_directory_entry_t>> read_zip_directory(const boost::filesystem::path& archive);

} // namespace app
