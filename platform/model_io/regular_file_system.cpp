#include "model_io/regular_file_system.h"

#include <assimp/DefaultIOStream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace model_io {

namespace {

// The library's own stream over a file we opened (its constructor is for derived classes).
class file_stream_t final : public Assimp::DefaultIOStream {
public:
    file_stream_t(FILE* file, const std::string& name) : DefaultIOStream(file, name) {}
};

} // namespace

bool regular_file_system_t::Exists(const char* file) const
{
    struct stat st {};
    return file && ::stat(file, &st) == 0 && S_ISREG(st.st_mode);
}

Assimp::IOStream* regular_file_system_t::Open(const char* file, const char* mode)
{
    // The readers only read; anything else is no business of the importer.
    if (!file || !mode || mode[0] != 'r' || std::string(mode).find('+') != std::string::npos)
        return nullptr;
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer.
    const int fd = ::open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, "rb");
    if (!stream) {
        ::close(fd);
        return nullptr;
    }
    if (m_seen.emplace(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)).second) {
        m_total += std::uint64_t(st.st_size);
        if (m_opened)
            m_opened(m_total);
    }
    return new file_stream_t(stream, file);
}

} // namespace model_io
