/*
 * Replaces a file's whole contents by writing them into a uniquely named temporary file in the
 * same folder, flushing it with fsync and renaming it over the target. Readers therefore see
 * either the old bytes or the new ones, never a half-written file. The new file keeps the old
 * file's mode, gets 0666 narrowed by the umask when there was no old file, or gets exactly the
 * mode the caller passes.
 */
#include "app/core/replace_file.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace app {
namespace {

// One write call may take fewer bytes than asked, so this loops until all bytes are written. EINTR
// retries; any other error, or a write of zero bytes, gives false.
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

// Keeps the permission, setuid, setgid and sticky bits of the existing target; a failing stat,
// such as for a missing file, falls back to the default.
mode_t mode_for(const fs::path& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    return 0666; // narrowed by the umask
}

bool replace_with_mode(const fs::path& target, std::string_view bytes, mode_t mode, bool exact)
{
    boost::system::error_code ec;
    const fs::path temp = target.parent_path() / fs::unique_path(target.filename().string() + ".%%%%-%%%%.tmp", ec);
    if (ec)
        return false;
    // O_EXCL makes this fail if the name already exists. With an exact mode the file starts as
    // owner-only (mode & 0600) until fchmod sets the full mode.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exact ? mode & 0600 : mode);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
    // open's mode is narrowed by the umask, so fchmod restores it: an existing 0664 file under
    // umask 022 would otherwise come back as 0644. Only the default 0666 for a new file is left to
    // the umask.
    if (ok && (exact || mode != 0666))
        ok = ::fchmod(fd, mode) == 0;
    // close runs even after a failed write, and its own error also counts as failure.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left untouched.
    if (!ok)
        ::unlink(temp.c_str());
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
