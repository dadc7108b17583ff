#pragma once

// The standard library's package list: an XML document with a top-level `package_list`
// (its `version` and one `package` child per archive) and an optional top-level `server`
// whose `root_url` moves the archives elsewhere. Reading it compares every package with the
// version recorded in its installed folder and keeps those that are missing or older.

#include "app/update/package_records.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace app {

// The library folder of a package type ("material", "environment", "background",
// "asset"); empty for any other type, whose packages are not offered.
using package_folder_of_t = std::function<boost::filesystem::path(const std::string& type)>;

struct package_list_t {
    // The text is XML with a top-level `package_list`.
    bool readable = false;
    package_stats_t stats;
    // In list order.
    std::vector<package_record_t> offered;
    // Where the archives are: url = root + "/" + the package's url.
    std::string root;
};

// Reads `text` against the installed packages. An unreadable list reports `version` as its
// list version, so that a caller that records the list version keeps what it had.
// `default_root` is the root when the list names no https:// root of its own.
package_list_t read_package_list(const std::string& text, unsigned int version, const std::string& default_root,
                                 const package_folder_of_t& folder_of);

// The `size` attribute: an optional sign and decimal digits only, "-" taken modulo 2^64;
// anything else, and a value past 64 bits, is 0 (unknown).
std::uint64_t parse_package_size(const std::string& text);

// A package address the program fetches: relative to the root, without a scheme, without
// ".." or empty parts, with a file name at the end. Anything else could leave the server's
// package folder, so such a package is not offered.
bool is_package_url(const std::string& url);

// The last path component of a package address ("a/b/x.zip" gives "x.zip").
std::wstring package_file_name(const std::wstring& url);
// The folder an archive brings: its file name without the extension.
std::wstring package_folder_name(const std::wstring& url);

// The address without its last component and slash: the folder of the list.
std::string address_folder(const std::string& address);

} // namespace app
