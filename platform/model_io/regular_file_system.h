#pragma once

// The reading library's file access for the importer: only regular files open (a named
// pipe, a device or a folder named by a damaged or hostile model would block the reader or
// feed it without end), none blocks in open(), and every distinct file that opens is
// counted with its size, so that the importer's limits can grow with what it really reads.

#include <assimp/DefaultIOSystem.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace model_io {

class regular_file_system_t final : public Assimp::DefaultIOSystem {
public:
    // Told the total bytes of the distinct files opened so far, each time a new one opens.
    using opened_t = std::function<void(std::uint64_t total_bytes)>;

    explicit regular_file_system_t(opened_t opened) : m_opened(std::move(opened)) {}

    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

private:
    opened_t m_opened;
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_seen; // device and inode
    std::uint64_t m_total = 0;
};

} // namespace model_io
