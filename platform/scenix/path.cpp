/*
 * Helpers for scene-graph paths and file paths: prefix and child tests on name vectors, conversion
 * to text and to the boost::any vectors of property maps, and folder containment tests done purely
 * lexically, without touching the file system.
 */
#include "scenix/path.h"

#include <algorithm>

namespace scenix {

bool is_prefix(const path_t& prefix, const path_t& path)
{
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

bool is_child(const path_t& parent, const path_t& child)
{
    return child.size() == parent.size() + 1 && is_prefix(parent, child);
}

path_t parent_path(const path_t& path)
{
    return path.empty() ? path : path_t(path.begin(), path.end() - 1);
}

path_t child_path(const path_t& parent, const plexo::ustring& name)
{
    path_t p = parent;
    p.push_back(name);
    return p;
}

std::string to_string(const path_t& path)
{
    std::string s;
    for (const auto& name : path)
        s += "/" + name.string();
    // Each name adds a leading '/', so {"a","b"} gives "/a/b"; the root path has no names and is
    // shown as "/".
    return s.empty() ? "/" : s;
}

std::vector<boost::any> path_to_any_vector(const path_t& path)
{
    return std::vector<boost::any>(path.begin(), path.end());
}

path_t any_vector_to_path(const std::vector<boost::any>& values)
{
    path_t path;
    path.reserve(values.size());
    for (const auto& v : values)
        path.push_back(boost::any_cast<plexo::ustring>(v));
    return path;
}

std::filesystem::path base_path(const std::filesystem::path& file, const std::set<std::filesystem::path>& folders)
{
    const auto f = file.lexically_normal();
    for (const auto& folder : folders) {
        auto d = folder.lexically_normal();
        if (!d.empty() && !d.has_filename())
            d = d.parent_path(); // "a/b/" names the folder "a/b"
        auto fi = f.begin();
        bool inside = true;
        // Walks the folder's elements alongside the file's, and the file must match every one, so
        // "/p" contains "/p/t.jpg" but not "/pq/t.jpg".
        for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
            if (fi == f.end() || *fi != *di) {
                inside = false;
                break;
            }
        }
        // An empty folder would match every file, so it is rejected; the folder is returned as
        // given, not normalised, and the first match in the set's order wins.
        if (inside && !d.empty())
            return folder;
    }
    return {};
}

std::filesystem::path relative(const std::filesystem::path& file, const std::filesystem::path& base)
{
    if (base.empty() || base_path(file, {base}).empty())
        return file;
    auto r = file.lexically_normal().lexically_relative(base.lexically_normal());
    return r.empty() ? file : r;
}

} // namespace scenix
