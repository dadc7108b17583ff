#include "app/core/text/collect_files.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace app {

namespace fs = boost::filesystem;

namespace {

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A folder's identity on the disk, the same through every link that leads to it.
using folder_id_t = std::pair<dev_t, ino_t>;

struct walk_t {
    std::set<std::string> extensions;
    std::set<boost::filesystem::path>& out;
    std::set<folder_id_t> walked;
    std::vector<folder_id_t> open; // the folders from the start down to the current one

    void visit(const fs::path& path);
    void walk_folder(const fs::path& path, const struct stat& st);
};

[[noreturn]] void throw_errno(const fs::path& path, int error)
{
    throw fs::filesystem_error("collect_files", path, boost::system::error_code(error, boost::system::system_category()));
}

void walk_t::visit(const fs::path& path)
{
    struct stat st {};
    // stat follows links, so a link to a folder is walked as that folder; a name that
    // cannot be followed (a dangling link) is taken as a file, a chain of links that
    // ends where it started is a loop.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            walk_folder(path, st);
            return;
        }
    } else if (errno == ELOOP) {
        throw_errno(path, ELOOP);
    }
    if (extensions.count(lower_case(path.extension().string())))
        out.insert(path);
}

void walk_t::walk_folder(const fs::path& path, const struct stat& st)
{
    const folder_id_t id{st.st_dev, st.st_ino};
    if (std::find(open.begin(), open.end(), id) != open.end())
        throw_errno(path, ELOOP);
    if (!walked.insert(id).second)
        return;
    open.push_back(id);
    for (const auto& entry : fs::directory_iterator(path))
        visit(entry.path());
    open.pop_back();
}

} // namespace

void collect_files(const fs::path& path, const std::set<std::string>& extensions, std::set<fs::path>& out)
{
    walk_t walk{{}, out, {}, {}};
    for (const auto& extension : extensions)
        walk.extensions.insert(lower_case(extension));
    walk.visit(path);
}

} // namespace app
