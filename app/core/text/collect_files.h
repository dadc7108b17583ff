#pragma once

// The files of a folder tree that a library import takes in, chosen by extension.

#include <boost/filesystem/path.hpp>

#include <set>
#include <string>

namespace app {

// Adds to `out` every file at or below `path` whose extension (with its dot, e.g. ".png")
// is in `extensions`, in either case. Folders and links to folders are walked; each real
// folder once, so two links to one folder do not list its files twice. A link that leads
// back into a folder being walked throws boost::filesystem::filesystem_error with ELOOP,
// as do the file system's own errors (an unreadable folder).
void collect_files(const boost::filesystem::path& path, const std::set<std::string>& extensions,
                   std::set<boost::filesystem::path>& out);

} // namespace app
