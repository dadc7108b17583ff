#include "imaging/file_mgr_output.h"

#include "imaging/image_io_error.h"
#include "os/stale_temp_files.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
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

// An existing target that grants nobody write permission (checked on the mode bits, so
// that it holds for the superuser as well) or that we may not write.
bool read_only(const std::string& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0;
}

// Syncs a file that a library wrote and closed by name.
bool sync_by_name(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Opens a new temporary file with the permissions an ordinary create would give, or the
// existing target's permissions when it exists.
int open_temp(const std::string& target, std::string& temp_path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_path = os::temp_name_for(target);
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
    if (read_only(target_))
        throw_io_failure("file_mgr: file is read-only");
    os::remove_stale_temps(target_);
    const int fd = open_temp(target_, temp_path_);
    if (fd < 0)
        throw_io_failure("file_mgr: failed to open file");
    // The lock lives on a second descriptor of the same open file, so it outlasts the
    // stream when a library closes that to reopen the file by name.
    lock_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock_fd_ >= 0)
        ::flock(lock_fd_, LOCK_EX | LOCK_NB);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(temp_path_.c_str());
        if (lock_fd_ >= 0)
            ::close(lock_fd_);
        throw_io_failure("file_mgr: failed to open file");
    }
}

output_file_t::~output_file_t()
{
    if (!committed_) {
        if (file_)
            std::fclose(file_);
        ::unlink(temp_path_.c_str());
    }
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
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
    if (file_)
        close_stream();
    else if (!sync_by_name(temp_path_)) // a library wrote the data after close_stream()
        throw_io_failure("file_mgr: failed to write file");
    if (std::rename(temp_path_.c_str(), target_.c_str()) != 0)
        throw_io_failure("file_mgr: failed to replace file");
    committed_ = true;
}

} // namespace gilext
