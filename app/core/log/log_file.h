#pragma once

// The log file's life at start-up: a file that grew past the size limit starts afresh, and
// every start appends a header that tells the runs in the file apart.

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

namespace app {

// A log file larger than this is removed at start-up (a file of exactly this size stays).
inline constexpr std::uintmax_t log_file_size_limit = 0x400000;

// Removes `file` when it is larger than the limit. False only when such a file could not
// be removed (it then stays and is appended to); a missing file is fine.
bool limit_log_file(const boost::filesystem::path& file);

// The header of one run up to the OpenGL test, whose result continues its last line:
// an empty line, the version, the time (ctime's text, which ends in its own line end, so
// an empty line follows), the resource and documents folders.
void write_log_header(std::ostream& out, const std::string& version, std::time_t now,
                      const boost::filesystem::path& res, const boost::filesystem::path& documents);

// "4.13.0" for 0x00040D00.
std::string version_text(int version);

} // namespace app
