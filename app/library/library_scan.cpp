/*
 * Finds library items whose thumbnail is missing or older than the item. scan clears the record of
 * walked folders, then calls collect for each table entry. collect_entry stats each entry,
 * compares its modification time with that of its thumbnail, and descends into folders by calling
 * collect again. Every exception is caught per entry and passed to report. Afterwards the
 * thumbnail folders of stale folders are created and the stale files become the job list.
 */
#include "app/library/library_scan.h"

#include "app/core/text/utf8_text.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <tuple>

namespace app {

namespace fs = boost::filesystem;

namespace {

bool earlier(const timespec& a, const timespec& b)
{
    // Seconds first, then nanoseconds; for example (5 s, 900 ns) is earlier than (6 s, 0 ns).
    return std::tie(a.tv_sec, a.tv_nsec) < std::tie(b.tv_sec, b.tv_nsec);
}

} // namespace

bool is_utf8_name(const fs::path& name)
{
    try {
        // from_utf8 is called only for its range_error on an invalid sequence; its result is
        // discarded.
        from_utf8(name.string());
        return true;
    } catch (const std::range_error&) {
        return false;
    }
}

fs::path lower_extension(const fs::path& path)
{
    // Lower-cased so that "Brick.PNG" gives ".png" and matches an extension set written in lower
    // case.
    return boost::algorithm::to_lower_copy(path.extension().string());
}

library_scan_t::library_scan_t(fs::path thumb_folder, fs::path thumb_ext, log_t log)
    : m_thumb_folder(std::move(thumb_folder)), m_thumb_ext(std::move(thumb_ext)), m_log(std::move(log))
{
}

fs::path library_scan_t::thumbnail_of(const fs::path& root, const fs::path& item, bool is_folder) const
{
    fs::path thumbnail = thumbnail_path(m_thumb_folder, root, item);
    // A folder's thumbnail is itself a folder and keeps its name; a file's thumbnail takes
    // m_thumb_ext in place of its extension.
    if (!is_folder)
        thumbnail.replace_extension(m_thumb_ext);
    return thumbnail;
}

void library_scan_t::report(const fs::path& path, const std::string& what) const
{
    if (m_log)
        m_log("Library scan: skipped " + path.string() + ": " + what);
}

void library_scan_t::collect(const fs::path& root, const fs::path& path, const std::set<fs::path>& extensions, stale_set_t& out)
{
    try {
        // The catch sits at each entry, so a throw while handling one child ends only that child's
        // walk, not its siblings'.
        collect_entry(root, path, extensions, out);
    } catch (const std::exception& e) {
        report(path, e.what());
    }
}

void library_scan_t::collect_entry(const fs::path& root, const fs::path& path, const std::set<fs::path>& extensions,
                                   stale_set_t& out)
{
    if (!is_utf8_name(path.filename())) {
        report(path, "the name is not UTF-8");
        return;
    }
    // stat follows symbolic links, so a link to a folder is treated as that folder and recorded by
    // its target's device and inode.
    struct stat item {};
    if (::stat(path.c_str(), &item) != 0) {
        report(path, std::strerror(errno));
        return;
    }
    const bool folder = S_ISDIR(item.st_mode);
    // A link back to a folder already walked (an ancestor, or a second way in) adds nothing
    // new; following it would only recurse until the path grows too long.
    if (folder && !m_walked.insert({std::uintmax_t(item.st_dev), std::uintmax_t(item.st_ino)}).second)
        return;

    const fs::path thumbnail = thumbnail_of(root, path, folder);
    struct stat thumb {};
    // A missing thumbnail, or one whose modification time is earlier than the item's, is stale;
    // equal times count as fresh.
    const bool stale = ::stat(thumbnail.c_str(), &thumb) != 0 || earlier(thumb.st_mtim, item.st_mtim);
    // Folders are added whatever their name; files only when their lower-cased extension is
    // listed.
    if (stale && (folder || extensions.count(lower_extension(path))))
        out.emplace(path, thumbnail);
    if (!folder)
        return;

    boost::system::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) {
        report(path, ec.message());
        return;
    }
    // The iterator advances with an error code; on failure the rest of this folder is skipped, but
    // entries already collected stay.
    while (it != fs::directory_iterator()) {
        collect(root, it->path(), extensions, out);
        it.increment(ec);
        if (ec) {
            report(path, ec.message());
            break;
        }
    }
}

thumbnail_job_list_t library_scan_t::scan(const library_folder_table_t& table)
{
    // Cleared at the start of each scan so that folders seen by a previous scan are walked again.
    m_walked.clear();
    stale_set_t stale;
    for (const auto& [kind, entry] : table)
        collect(entry.root, entry.folder, entry.extensions, stale);

    thumbnail_job_list_t jobs;
    for (const auto& [item, thumbnail] : stale) {
        boost::system::error_code ec;
        // The set carries no folder flag, so this is checked again here; an error counts as not a
        // folder and the item becomes a job.
        if (!fs::is_directory(item, ec)) {
            jobs.emplace_back(item, thumbnail);
            continue;
        }
        // A stale folder produces no job, only its thumbnail folder.
        fs::create_directories(thumbnail, ec);
        if (ec)
            report(item, "cannot make " + thumbnail.string() + ": " + ec.message());
    }
    return jobs;
}

} // namespace app
