/*
 * Names temporary files after their target with a random 16-hex-digit suffix, recognizes such
 * names, and sweeps a target's folder for the ones no writer still locks. remove_stale_temps uses
 * is_temp_name_of to match exactly the shape that temp_name_for builds.
 */
#include "os/stale_temp_files.h"

#include "os/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace os {

namespace {

std::string random_suffix()
{
    std::uint64_t value = 0;
    random_bytes(&value, sizeof value);
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (char& c : text) {
        // Each step takes the lowest four bits, so digits come out least significant first, and
        // the 64 bits fill exactly 16 characters.
        c = digits[value & 15];
        value >>= 4;
    }
    return text;
}

} // namespace

std::string temp_name_for(const std::string& target)
{
    const std::filesystem::path path(target);
    const std::string name = "." + path.filename().string() + "." + random_suffix() + ".tmp";
    return (path.parent_path() / name).string();
}

bool is_temp_name_of(const std::string& name, const std::string& target_name)
{
    const std::string prefix = "." + target_name + ".";
    // The length must be the prefix, plus 16 digits, plus ".tmp". For target "a" the prefix ".a."
    // gives 3 + 16 + 4 = 23 characters.
    if (name.size() != prefix.size() + 16 + 4 || name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + 16; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void remove_stale_temps(const std::string& target)
{
    namespace fs = std::filesystem;
    const fs::path path(target);
    // A bare file name has an empty parent, which the directory iterator cannot open, so the
    // current folder is used instead.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string name = path.filename().string();
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    // Any iteration error ends the sweep quietly instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temp_name_of(it->path().filename().string(), name))
            continue;
        std::error_code time_ec;
        const auto written = fs::last_write_time(it->path(), time_ec);
        if (time_ec || now - written < std::chrono::seconds(1))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A non-blocking exclusive lock succeeds only when no live writer holds one, so only
        // abandoned files are unlinked, while this sweep still holds the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

} // namespace os
