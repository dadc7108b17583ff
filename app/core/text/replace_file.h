#pragma once

#include <boost/filesystem/path.hpp>

#include <string_view>

namespace app {

// Replaces the contents of `target` by `bytes` so that a reader, a crash or a full disk
// never leaves a cut-off file: the bytes go to a new file beside it (locked while it is
// written, see os/stale_temp_files.h), which is flushed to the disk and then renamed over
// the target. On any failure the temporary file is removed, the target stays as it was,
// the result is false and errno tells why. Temporary files of the target that a killed
// writer left behind are removed first. A new file takes the permissions of the one it
// replaces.
bool replace_file(const boost::filesystem::path& target, std::string_view bytes);
// The same, the new file getting exactly `permissions` (e.g. 0600 for a file holding a
// secret), whatever the replaced file had; no moment passes with wider permissions.
bool replace_file(const boost::filesystem::path& target, std::string_view bytes, unsigned permissions);

} // namespace app
