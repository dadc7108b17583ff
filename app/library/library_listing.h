#pragma once

// What a library page lists: its categories (each library's kind folder and that folder's
// immediate subfolders) and the items of a category (files up to ten folder levels below
// it, of the kind's extensions). A folder that cannot be listed and a name that is not
// UTF-8 are left out and reported once each, so one bad entry never empties a page.

#include "app/core/application/library_folders.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace app {

struct library_category_t {
    std::wstring label; // the root's folder name, then the subfolder's name after a separator
    boost::filesystem::path folder;
};

using listing_log_t = std::function<void(const std::string&)>;

// The program's log for the reports of the listing, the thumbnail scan and the thumbnail
// runs (UTF-8). Any thread: the toolkit hands records made elsewhere to the GUI thread.
void log_library_report(const std::string& text);

// The categories of kind `type`, sorted by label (UTF-16 code units, so capitals first),
// then by folder. `kind_folder_name` is the registry's folder name of the kind.
std::vector<library_category_t> library_categories(const library_folder_table_t& table, const plexo::ustring& type,
                                                   const boost::filesystem::path& kind_folder_name, const listing_log_t& log);

// Items of `category`: files at levels 1 … max_depth whose lower-cased extension is in
// `extensions`, in path order.
inline constexpr int library_item_depth = 10;
std::set<boost::filesystem::path> library_items(const boost::filesystem::path& category,
                                                const std::set<boost::filesystem::path>& extensions, const listing_log_t& log,
                                                int max_depth = library_item_depth);

// The first root of kind `type` (in table order) that begins `item`; empty when none does.
boost::filesystem::path library_root_of(const library_folder_table_t& table, const plexo::ustring& type,
                                        const boost::filesystem::path& item);

// Whether `path` begins with `folder`, element by element.
bool path_begins_with(const boost::filesystem::path& path, const boost::filesystem::path& folder);

} // namespace app
