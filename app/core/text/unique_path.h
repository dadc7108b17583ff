#pragma once

// Free names for files written into folders that may already hold one of that name.

#include <boost/filesystem/path.hpp>

namespace app {

// `path` itself when nothing exists there (or its status cannot be read), else the first
// of "stem-1.ext", "stem-2.ext", ... that is free: "a.tar.gz" gives "a.tar-1.gz",
// "README" gives "README-1". A folder or a link (even a dangling one) counts as taken.
boost::filesystem::path make_unique_path(const boost::filesystem::path& path);

} // namespace app
