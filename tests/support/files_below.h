#pragma once

// What a job left in a folder, for tests that check the files it wrote.

#include <boost/filesystem.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace test_support {

// The files below `folder`, relative to it and sorted; none when the folder does not exist.
// Links count as files, dangling ones too, so a link copied where a file belongs shows.
inline std::vector<std::string> files_below(const boost::filesystem::path& folder)
{
    namespace fs = boost::filesystem;
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (fs::is_regular_file(it->symlink_status()) || fs::is_symlink(it->symlink_status()))
            names.push_back(it->path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace test_support
