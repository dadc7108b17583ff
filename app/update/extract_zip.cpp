#include "app/update/extract_zip.h"

#include "app/update/zip_directory.h"

#include <boost/filesystem/operations.hpp>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {
namespace {

namespace fs = boost::filesystem;

constexpr unsigned unix_system = 3;
constexpr std::uint32_t dos_read_only = 0x01;
constexpr std::uint32_t dos_directory = 0x10;

struct unzip_error {
    std::string reason;
};

// One entry as it will be written.
struct planned_entry_t {
    std::vector<std::string> parts;
    bool directory = false;
    mode_t mode = 0;
    std::uint64_t size = 0; // as the archive declares it
    std::unique_ptr<wxZipEntry> zip;
};

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The parts of an entry's name below the target; a name that could reach outside it
// (absolute, a drive prefix, a ".." part) is refused. "\" separates parts as "/" does,
// as archives made on Windows use it; empty and "." parts are dropped.
std::vector<std::string> safe_parts(const std::string& name)
{
    const auto refuse = [&name] { return unzip_error{"its entry " + quoted(name) + " leads outside the package folder"}; };
    if (name.empty() || name.find('\0') != std::string::npos || name[0] == '/' || name[0] == '\\')
        throw refuse();
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        throw refuse();
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            part += name[i];
            continue;
        }
        if (part == "..")
            throw refuse();
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    }
    return parts;
}

planned_entry_t plan_entry(const zip_directory_entry_t& raw)
{
    planned_entry_t entry;
    entry.parts = safe_parts(raw.name);
    entry.size = raw.size;
    const mode_t unix_mode = raw.system == unix_system ? static_cast<mode_t>(raw.external_attributes >> 16) : 0;
    const mode_t kind = unix_mode & S_IFMT;
    if (kind != 0 && kind != S_IFREG && kind != S_IFDIR)
        throw unzip_error{"its entry " + quoted(raw.name) + " is a link or a special file"};
    const char last = raw.name.back();
    entry.directory = kind == S_IFDIR || last == '/' || last == '\\' ||
                      (kind == 0 && (raw.external_attributes & dos_directory) != 0);
    if (entry.parts.empty() && !entry.directory)
        throw unzip_error{"its entry " + quoted(raw.name) + " has no file name"};
    if (unix_mode != 0)
        entry.mode = unix_mode & 0777;
    else if (entry.directory)
        entry.mode = 0755;
    else
        entry.mode = (raw.external_attributes & dos_read_only) != 0 ? 0444 : 0644;
    return entry;
}

fs::path join(const fs::path& folder, const std::vector<std::string>& parts)
{
    fs::path path = folder;
    for (const std::string& part : parts)
        path /= part;
    return path;
}

// Removes a tree even when some of its folders are read-only.
void remove_tree(const fs::path& root)
{
    boost::system::error_code ec;
    if (fs::symlink_status(root, ec).type() == fs::directory_file) {
        ::chmod(root.c_str(), 0700);
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            remove_tree(it->path());
    }
    fs::remove(root, ec);
}

// A new, empty folder (owner only) named after `base` with a random part: nobody else can
// have put anything in it.
fs::path make_private_folder(const fs::path& parent, const std::string& base)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder = parent / fs::unique_path(base + "-%%%%-%%%%-%%%%");
        if (::mkdir(folder.c_str(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            break;
    }
    throw unzip_error{"cannot make a folder in " + quoted(parent.string()) + ": " + std::strerror(errno)};
}

fs::path aside_name(const fs::path& target, const std::string& name)
{
    for (;;) {
        const fs::path aside = target / fs::unique_path("." + name + ".old-%%%%-%%%%-%%%%");
        boost::system::error_code ec;
        if (fs::symlink_status(aside, ec).type() == fs::file_not_found)
            return aside;
    }
}

void write_all(int fd, const char* data, std::size_t size, const fs::path& file)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw unzip_error{"cannot write " + quoted(file.string()) + ": " + std::strerror(errno)};
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void write_file(wxZipInputStream& zip, planned_entry_t& entry, const fs::path& file)
{
    const std::string name = entry.zip->GetInternalName().utf8_string();
    if (!zip.OpenEntry(*entry.zip))
        throw unzip_error{"its entry " + quoted(name) + " cannot be read"};
    // A new file nobody else can open while it is written; O_NOFOLLOW as the staging
    // folder never holds a link.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw unzip_error{"cannot create " + quoted(file.string()) + ": " + std::strerror(errno)};
    std::uint64_t total = 0;
    std::vector<char> buffer(1 << 16);
    try {
        while (zip.IsOk() && !zip.Eof()) {
            zip.Read(buffer.data(), buffer.size());
            total += zip.LastRead();
            // An entry that unpacks to more than it declares is damaged or a bomb: what it
            // has written so far goes at once, not after the whole of it.
            if (total > entry.size)
                throw unzip_error{"its entry " + quoted(name) + " unpacks to more than its declared size"};
            write_all(fd, buffer.data(), zip.LastRead(), file);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(file.c_str());
        throw;
    }
    // The reader checks the entry's CRC at its end and reports a mismatch as a read error.
    const bool whole = zip.GetLastError() == wxSTREAM_EOF && total == entry.size &&
                       total == static_cast<std::uint64_t>(entry.zip->GetSize());
    if (::close(fd) != 0)
        throw unzip_error{"cannot write " + quoted(file.string()) + ": " + std::strerror(errno)};
    if (!whole)
        throw unzip_error{"its entry " + quoted(name) + " is damaged"};
}

// Refuses, before anything is written, an archive whose entries declare more than the
// target's file system has free, or more than a package can be: real packages hold mostly
// pictures, which barely pack, so a ratio of unpacked to archive size far above any of
// theirs marks a zip bomb (small archives pass whatever their ratio).
void check_declared_sizes(const std::vector<planned_entry_t>& entries, std::uint64_t archive_bytes, const fs::path& target)
{
    constexpr std::uint64_t largest_ratio = 100;
    constexpr std::uint64_t small_total = std::uint64_t(16) << 20;
    std::uint64_t total = 0;
    for (const planned_entry_t& entry : entries)
        total = entry.size > UINT64_MAX - total ? UINT64_MAX : total + entry.size;
    if (total > small_total && total / largest_ratio > archive_bytes)
        throw unzip_error{"it declares " + std::to_string(total) + " bytes unpacked from " + std::to_string(archive_bytes) +
                          ", more than a package can hold"};
    struct statvfs fs_info {};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (::statvfs(folder.c_str(), &fs_info) == 0 && total > std::uint64_t(fs_info.f_bavail) * fs_info.f_frsize)
        throw unzip_error{"it declares " + std::to_string(total) + " bytes unpacked, more than " + quoted(folder.string()) + " has free"};
}

void make_folder(const fs::path& folder)
{
    boost::system::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw unzip_error{"cannot make the folder " + quoted(folder.string()) + ": " + ec.message()};
}

// Every entry checked and matched with the toolkit's reader, in archive order.
std::vector<planned_entry_t> plan_archive(const fs::path& archive, wxZipInputStream& zip)
{
    const auto directory = read_zip_directory(archive);
    if (!directory)
        throw unzip_error{"it is not a zip archive or is damaged"};
    if (directory->empty())
        throw unzip_error{"it has no entries"};
    std::vector<planned_entry_t> entries;
    std::map<std::uint64_t, std::size_t> by_offset;
    for (const zip_directory_entry_t& raw : *directory) {
        by_offset[raw.local_header_offset] = entries.size();
        entries.push_back(plan_entry(raw));
    }
    std::size_t matched = 0;
    while (wxZipEntry* next = zip.GetNextEntry()) {
        std::unique_ptr<wxZipEntry> entry(next);
        const auto found = by_offset.find(static_cast<std::uint64_t>(entry->GetOffset()));
        if (found == by_offset.end() || entries[found->second].zip)
            throw unzip_error{"it is damaged"};
        entries[found->second].zip = std::move(entry);
        ++matched;
    }
    if (matched != entries.size())
        throw unzip_error{"it is damaged"};
    return entries;
}

void unpack(const std::vector<planned_entry_t>::iterator begin, const std::vector<planned_entry_t>::iterator end,
            wxZipInputStream& zip, const fs::path& staging, const unzip_progress_t& progress)
{
    const auto count = static_cast<double>(end - begin);
    std::size_t done = 0;
    for (auto entry = begin; entry != end; ++entry, ++done) {
        if (progress && !progress(static_cast<unsigned>(std::min(100.0, done / count * 100.0))))
            throw unzip_error{"the unpacking was stopped"};
        const fs::path path = join(staging, entry->parts);
        if (entry->directory) {
            make_folder(path);
            continue;
        }
        make_folder(path.parent_path());
        write_file(zip, *entry, path);
    }
    // Permissions last: a read-only folder must still take its files, and the deepest
    // folders first, so that a parent never refuses the change of a child.
    for (auto entry = begin; entry != end; ++entry)
        if (!entry->directory)
            ::chmod(join(staging, entry->parts).c_str(), entry->mode);
    std::vector<const planned_entry_t*> folders;
    for (auto entry = begin; entry != end; ++entry)
        if (entry->directory && !entry->parts.empty())
            folders.push_back(&*entry);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const planned_entry_t* a, const planned_entry_t* b) { return a->parts.size() > b->parts.size(); });
    for (const planned_entry_t* folder : folders)
        ::chmod(join(staging, folder->parts).c_str(), folder->mode);
}

// Moves the staged top-level entries over those in `target`, all or none.
void move_into_place(const fs::path& staging, const fs::path& target, const std::vector<planned_entry_t>& entries)
{
    std::vector<std::string> tops;
    for (const planned_entry_t& entry : entries)
        if (!entry.parts.empty() && std::find(tops.begin(), tops.end(), entry.parts.front()) == tops.end())
            tops.push_back(entry.parts.front());

    struct move_t {
        fs::path from, to, aside;
    };
    std::vector<move_t> done;
    const auto undo = [&done] {
        for (auto move = done.rbegin(); move != done.rend(); ++move) {
            boost::system::error_code ec;
            fs::rename(move->to, move->from, ec);
            if (!move->aside.empty())
                fs::rename(move->aside, move->to, ec);
        }
    };
    for (const std::string& top : tops) {
        move_t move{staging / top, target / top, {}};
        boost::system::error_code ec;
        if (fs::symlink_status(move.to, ec).type() != fs::file_not_found) {
            move.aside = aside_name(target, top);
            fs::rename(move.to, move.aside, ec);
            if (ec) {
                undo();
                throw unzip_error{"cannot replace " + quoted(move.to.string()) + ": " + ec.message()};
            }
        }
        fs::rename(move.from, move.to, ec);
        if (ec) {
            if (!move.aside.empty())
                fs::rename(move.aside, move.to, ec);
            undo();
            throw unzip_error{"cannot move " + quoted(move.to.string()) + " into place: " + ec.message()};
        }
        done.push_back(move);
    }
    for (const move_t& move : done)
        if (!move.aside.empty())
            remove_tree(move.aside);
}

} // namespace

bool extract_zip(const wxString& target_text, const wxString& archive_text, unzip_progress_t progress, std::string* reason)
{
    // The toolkit's own complaints about a damaged archive are not for the user: the
    // caller reports the failure.
    wxLogNull quiet;
    const fs::path target(target_text.utf8_string());
    const fs::path archive(archive_text.utf8_string());
    fs::path staging;
    try {
        wxFFileInputStream file(archive_text);
        if (!file.IsOk())
            throw unzip_error{"it cannot be opened"};
        wxZipInputStream zip(file, wxConvUTF8);
        std::vector<planned_entry_t> entries = plan_archive(archive, zip);
        make_folder(target);
        boost::system::error_code ec;
        check_declared_sizes(entries, fs::file_size(archive, ec), target);
        const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
        staging = make_private_folder(parent, "." + target.filename().string() + ".unpack");
        unpack(entries.begin(), entries.end(), zip, staging, progress);
        move_into_place(staging, target, entries);
        remove_tree(staging);
        return true;
    } catch (const unzip_error& e) {
        if (!staging.empty())
            remove_tree(staging);
        if (reason)
            *reason = e.reason;
        return false;
    }
}

} // namespace app
