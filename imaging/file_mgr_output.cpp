#include "imaging/file_mgr_output.h"

#include "imaging/image_io_error.h"
#include "os/process.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gilext {

namespace {

// The file a name finally refers to: a symbolic link is written through, not replaced.
std::string resolved_target(const std::string& target)
{
    std::filesystem::path path(target);
    std::error_code ec;
    for (int depth = 0; depth < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)); ++depth) {
        const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec)
            break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path.string();
}

std::string random_suffix()
{
    std::uint64_t value = 0;
    os::random_bytes(&value, sizeof value);
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (char& c : text) {
        c = digits[value & 15];
        value >>= 4;
    }
    return text;
}

std::string temp_name_for(const std::string& target)
{
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.parent_path();
    const std::string name = "." + path.filename().string() + "." + random_suffix() + ".tmp";
    return (folder / name).string();
}

// Opens a new temporary file with the permissions an ordinary create would give, or the
// existing target's permissions when it exists.
int open_temp(const std::string& target, std::string& temp_path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_path = temp_name_for(target);
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat info {};
            if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                (void)::fchmod(fd, info.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    temp_path.clear();
    return -1;
}

} // namespace

output_file_t::output_file_t(const std::string& target)
    : target_(resolved_target(target))
{
    const int fd = open_temp(target_, temp_path_);
    if (fd < 0)
        throw_io_failure("file_mgr: failed to open file");
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temp_path_.c_str());
        throw_io_failure("file_mgr: failed to open file");
    }
}

output_file_t::~output_file_t()
{
    if (committed_)
        return;
    if (file_)
        std::fclose(file_);
    ::unlink(temp_path_.c_str());
}

void output_file_t::write(const void* data, std::size_t size, const char* who)
{
    if (size != 0 && (!file_ || std::fwrite(data, 1, size, file_) != size))
        throw_io_failure(std::string(who) + ": failed to write file");
}

void output_file_t::close_stream()
{
    if (!file_)
        return;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = ::fsync(fileno(file_)) == 0 && ok;
    FILE* file = file_;
    file_ = nullptr;
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        throw_io_failure("file_mgr: failed to write file");
}

void output_file_t::commit()
{
    close_stream();
    if (std::rename(temp_path_.c_str(), target_.c_str()) != 0)
        throw_io_failure("file_mgr: failed to replace file");
    committed_ = true;
}

} // namespace gilext
