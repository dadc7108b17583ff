#pragma once

// The thumbnail scan: which library items have a thumbnail that is missing or older than
// the item. It runs on a thread of its own and touches nothing but the file system; what
// it cannot read (a folder without permission, a link cycle, a name that is not UTF-8) is
// reported through the log function and skipped, so one bad entry never hides the rest.

#include "app/core/application/library_folders.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace app {

// (item, thumbnail), ordered by item then thumbnail, so an item found twice counts once and
// the jobs run in path order.
using stale_item_t = std::pair<boost::filesystem::path, boost::filesystem::path>;
using stale_set_t = std::set<stale_item_t>;
using thumbnail_job_list_t = std::vector<stale_item_t>;

class library_scan_t {
public:
    using log_t = std::function<void(const std::string&)>;

    // `thumb_folder` and `thumb_ext` are the registry's "thumb" and "thumb ext".
    library_scan_t(boost::filesystem::path thumb_folder, boost::filesystem::path thumb_ext, log_t log);

    // Walks `path` (a kind folder, or anything below `root`) and adds every stale folder and
    // every stale file whose lower-cased extension is in `extensions`. Each real folder is
    // walked once per scan, however many links lead to it.
    void collect(const boost::filesystem::path& root, const boost::filesystem::path& path,
                 const std::set<boost::filesystem::path>& extensions, stale_set_t& out);

    // The whole table, in table order; then the thumbnail folders of stale folders are made
    // and the stale files become the job list.
    thumbnail_job_list_t scan(const library_folder_table_t& table);

    // The thumbnail of `item` of library `root`: the item's place below the parent of the
    // root inside the thumbnail folder, the extension replaced for a file.
    boost::filesystem::path thumbnail_of(const boost::filesystem::path& root, const boost::filesystem::path& item,
                                         bool is_folder) const;

private:
    void collect_entry(const boost::filesystem::path& root, const boost::filesystem::path& path,
                       const std::set<boost::filesystem::path>& extensions, stale_set_t& out);
    void report(const boost::filesystem::path& path, const std::string& what) const;

    boost::filesystem::path m_thumb_folder;
    boost::filesystem::path m_thumb_ext;
    log_t m_log;
    std::set<std::pair<std::uintmax_t, std::uintmax_t>> m_walked; // (device, inode) of walked folders
};

// Whether a file or folder name is valid UTF-8 (names that are not cannot be shown or
// stored in a material map, so the library leaves them out).
bool is_utf8_name(const boost::filesystem::path& name);

// The lower-cased extension of `path`, with its dot.
boost::filesystem::path lower_extension(const boost::filesystem::path& path);

} // namespace app
