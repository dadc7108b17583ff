#pragma once

// The library folder table: one folder per library ("std lib", "usr lib") and item kind
// ("env", "bkg", "mat", "ast"), with the file extensions that kind accepts.

#include "app/core/application/app_folders.h"

#include "plexo/ustring.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <set>
#include <vector>

namespace app {

struct library_folder_t {
    std::set<boost::filesystem::path> extensions;
    boost::filesystem::path folder; // library / kind folder name
    boost::filesystem::path root;   // the library
};

using kind_extension_table_t = std::map<plexo::ustring, std::set<boost::filesystem::path>>;
using library_folder_table_t = std::multimap<plexo::ustring, library_folder_t>;

// "env" and "bkg": the nine image extensions; "mat" and "ast": the registry's
// material and asset extensions.
kind_extension_table_t make_kind_extensions(const app_folders_t& folders);

// The eight entries in creation order: the standard library first, then the user library,
// each in the kind order "env", "bkg", "mat", "ast".
std::vector<std::pair<plexo::ustring, library_folder_t>>
make_library_folder_list(const app_folders_t& folders, const kind_extension_table_t& extensions);

} // namespace app
