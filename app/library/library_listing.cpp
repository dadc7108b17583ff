/*
 * Lists library folders without throwing: folder reads use error codes, so an unreadable folder or
 * a name that is not UTF-8 becomes one log line through the optional callback. library_categories
 * gathers every table folder of a type and its direct subfolders, labels each by the first root
 * that contains it, and sorts them. library_items walks a category recursively down to a depth
 * limit, keeping files whose lower-cased extension matches. path_begins_with compares element by
 * element and serves both the category labels and library_root_of.
 */
#include "app/library/library_listing.h"

#include "app/core/text/display_text.h"
#include "app/core/text/utf8_text.h"
#include "app/library/library_scan.h"

#include <boost/filesystem/operations.hpp>

#include <wx/log.h>

#include <algorithm>
#include <exception>
#include <tuple>

namespace app {

namespace fs = boost::filesystem;

namespace {

void report(const listing_log_t& log, const fs::path& path, const std::string& what)
{
    // A null log drops the report.
    if (log)
        log("Library: skipped " + path.string() + ": " + what);
}

// The entries of one folder; a folder that cannot be listed gives none and one message.
std::vector<fs::path> folder_entries(const fs::path& folder, const listing_log_t& log)
{
    std::vector<fs::path> entries;
    boost::system::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The walk stops at the first error: entries read before it are kept, and the error is
    // reported once.
    while (!ec && it != fs::directory_iterator()) {
        if (is_utf8_name(it->path().filename()))
            entries.push_back(it->path());
        else
            report(log, it->path(), "the name is not UTF-8");
        it.increment(ec);
    }
    if (ec)
        report(log, folder, ec.message());
    return entries;
}

bool is_folder(const fs::path& path)
{
    boost::system::error_code ec;
    // The error code makes a missing or unreadable path count as not a folder instead of throwing.
    return fs::is_directory(path, ec);
}

void collect_items(const fs::path& folder, const std::set<fs::path>& extensions, const listing_log_t& log, int depth,
                   int max_depth, std::set<fs::path>& out)
{
    for (const fs::path& entry : folder_entries(folder, log)) {
        if (is_folder(entry)) {
            // The category's children are level 1, so with max_depth 10 files at level 10 are
            // kept, but folders at level 10 are not entered.
            if (depth < max_depth)
                collect_items(entry, extensions, log, depth + 1, max_depth, out);
        } else if (extensions.count(lower_extension(entry))) {
            out.insert(entry);
        }
    }
}

} // namespace

bool path_begins_with(const fs::path& path, const fs::path& folder)
{
    // An empty folder matches any path; "/lib/Materials2" does not begin with "/lib/Materials",
    // because whole elements are compared.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return true;
}

std::vector<library_category_t> library_categories(const library_folder_table_t& table, const plexo::ustring& type,
                                                   const fs::path& kind_folder_name, const listing_log_t& log)
{
    // The set merges folders that several table entries list.
    std::set<fs::path> folders;
    const auto [first, last] = table.equal_range(type);
    for (auto it = first; it != last; ++it) {
        folders.insert(it->second.folder);
        for (const fs::path& entry : folder_entries(it->second.folder, log))
            if (is_folder(entry))
                folders.insert(entry);
    }

    std::vector<library_category_t> categories;
    for (const fs::path& folder : folders) {
        // The first root in table order that contains the folder gives its label; a folder under
        // no root is dropped.
        for (auto it = first; it != last; ++it) {
            const fs::path& root = it->second.root;
            if (!path_begins_with(folder, root))
                continue;
            std::wstring label = from_utf8(root.filename().string());
            // With root "/x/Std" and kind folder "Materials", "/x/Std/Materials" is labelled
            // "Std", and "/x/Std/Materials/Metal" becomes "Std/Metal" with the platform separator.
            if (folder != root / kind_folder_name)
                label += wchar_t(fs::path::preferred_separator) + from_utf8(folder.filename().string());
            categories.push_back({label, folder});
            break;
        }
    }
    std::sort(categories.begin(), categories.end(), [](const library_category_t& a, const library_category_t& b) {
        // The folder breaks ties between equal labels.
        const auto ua = to_utf16(a.label), ub = to_utf16(b.label);
        return std::tie(ua, a.folder) < std::tie(ub, b.folder);
    });
    return categories;
}

std::set<fs::path> library_items(const fs::path& category, const std::set<fs::path>& extensions, const listing_log_t& log,
                                 int max_depth)
{
    std::set<fs::path> items;
    // A missing category gives an empty set and no report.
    if (is_folder(category))
        collect_items(category, extensions, log, 1, max_depth, items);
    return items;
}

fs::path library_root_of(const library_folder_table_t& table, const plexo::ustring& type, const fs::path& item)
{
    const auto [first, last] = table.equal_range(type);
    for (auto it = first; it != last; ++it)
        if (path_begins_with(item, it->second.root))
            return it->second.root;
    return {};
}

void log_library_report(const std::string& text)
{
    // A report may name a file whose name is not UTF-8: its bytes are shown as U+FFFD.
    wxLogMessage("%s", display_text(text));
}

} // namespace app
