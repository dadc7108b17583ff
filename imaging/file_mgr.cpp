#include "imaging/file_mgr.h"

#include "imaging/image_io_error.h"

#include <sys/stat.h>

namespace gilext {

boost::shared_ptr<FILE> file_mgr(const char* name, const char* mode)
{
    FILE* file = std::fopen(name, mode);
    if (!file)
        throw_io_failure("file_mgr: failed to open file");
    return boost::shared_ptr<FILE>(file, &std::fclose);
}

bool read_exact(FILE* file, void* data, std::size_t size)
{
    return size == 0 || std::fread(data, 1, size, file) == size;
}

std::uint64_t remaining_bytes(FILE* file)
{
    const long position = std::ftell(file);
    if (position < 0)
        return 0;
    long long end = -1;
    struct stat info {};
    const int fd = fileno(file);
    if (fd >= 0 && fstat(fd, &info) == 0) {
        if (S_ISREG(info.st_mode))
            end = info.st_size;
    } else if (std::fseek(file, 0, SEEK_END) == 0) {
        // A stream without a descriptor (a memory stream): measure by seeking.
        end = std::ftell(file);
        if (std::fseek(file, position, SEEK_SET) != 0)
            return 0;
    }
    if (end < position)
        return 0;
    return static_cast<std::uint64_t>(end - position);
}

bool read_rest(FILE* file, std::vector<unsigned char>& out, std::uint64_t limit)
{
    const std::uint64_t expected = remaining_bytes(file);
    if (expected > limit)
        return false;
    out.resize(static_cast<std::size_t>(expected));
    if (!read_exact(file, out.data(), out.size()))
        return false;
    // A file that grew since it was measured, or one that cannot be measured, is read on in
    // blocks up to the limit.
    unsigned char block[4096];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0)
            return !std::ferror(file);
        if (out.size() + got > limit)
            return false;
        out.insert(out.end(), block, block + got);
    }
}

} // namespace gilext
