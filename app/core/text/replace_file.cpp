#include "app/core/text/replace_file.h"

#include "os/stale_temp_files.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace app {
namespace {

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

mode_t mode_for(const fs::path& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return 0666; // narrowed by the umask
}

// The steps in order; the first that fails leaves its errno.
bool replace_with_mode(const fs::path& target, std::string_view bytes, mode_t mode, bool exact)
{
    // Temporary files of an earlier writer of this target that was killed mid-write.
    os::remove_stale_temps(target.string());
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = os::temp_name_for(target.string());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exact ? mode & 0600 : mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // Held until the file is renamed or removed: a file of this name without the lock is
    // one that its writer left behind.
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    if (ok && (exact || mode != 0666))
        ok = ::fchmod(fd, mode) == 0;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    const int error = errno;
    ::close(fd); // after fsync a write error has shown already
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

} // namespace

bool replace_file(const fs::path& target, std::string_view bytes)
{
    return replace_with_mode(target, bytes, mode_for(target), false);
}

bool replace_file(const fs::path& target, std::string_view bytes, unsigned permissions)
{
    return replace_with_mode(target, bytes, static_cast<mode_t>(permissions & 07777), true);
}

} // namespace app
