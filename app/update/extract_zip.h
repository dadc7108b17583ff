#pragma once

// Unpacks a zip archive below a folder, all or nothing.

#include <wx/string.h>

#include <functional>
#include <string>

namespace app {

// Receives the percentage of entries done before each entry; false stops the unpacking.
using unzip_progress_t = std::function<bool(unsigned int percent)>;

// Writes the entries of `archive` below `target` (made when missing). The entries are
// unpacked into a new folder beside `target` first; only when every one was written do
// the archive's top-level entries move into `target`, each replacing what stood under its
// name (moved aside, then removed). So a failure changes nothing in `target`.
//
// The whole archive is refused, before anything is written, when an entry's name is
// absolute, has a drive prefix or a ".." part ("\" separates parts too), or when an entry
// is a link or any other kind than a file or a folder, and when the entries declare more
// bytes than the file system has free or a hundred times the archive's size (above 16 MiB;
// a zip bomb). An entry that unpacks to more than it declares stops being written there.
// Files and folders get the entry's permission bits only (never set-id or sticky bits).
//
// True when every entry was written and the archive had at least one; otherwise false,
// with the reason in `reason` when given.
bool extract_zip(const wxString& target, const wxString& archive, unzip_progress_t progress = {},
                 std::string* reason = nullptr);

} // namespace app
