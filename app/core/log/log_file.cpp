/*
 * Start-up helpers for the log file: a size check that removes an oversized file, a run header
 * written to any stream, and dotted version text made from a packed integer.
 */
#include "app/core/log/log_file.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>

namespace fs = boost::filesystem;

namespace app {

bool limit_log_file(const fs::path& file)
{
    boost::system::error_code ec;
    // A missing or unreadable file sets ec and is left alone, which counts as success.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size <= log_file_size_limit)
        return true;
    fs::remove(file, ec);
    return !ec;
}

void write_log_header(std::ostream& out, const std::string& version, std::time_t now, const fs::path& res,
                      const fs::path& documents)
{
    out << std::endl;
    out << "Lumivex Version: " << version << std::endl;
    char time_text[64] = "";
    ctime_r(&now, time_text);
    out << "Current time: " << time_text << std::endl;
    out << "RES: " << res.string() << std::endl;
    out << "DOC: " << documents.string() << std::endl;
}

std::string version_text(int version)
{
    char text[32];
    // The top byte is masked off and never shown.
    std::snprintf(text, sizeof text, "%d.%d.%d", (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
    return text;
}

} // namespace app
