#pragma once

// Paths of the scene graph: the names from the root down to a node. Paths order name by
// name with a proper prefix first, so a path and all its descendants form one range.

#include "scenix/export.h"

#include "plexo/ustring.h"

#include <boost/any.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace scenix {

using path_t = std::vector<plexo::ustring>;

// True when `prefix` is `path` itself or one of its ancestors.
SCENIX_API bool is_prefix(const path_t& prefix, const path_t& path);
// True when `child` lies exactly one name below `parent`.
SCENIX_API bool is_child(const path_t& parent, const path_t& child);
// The path without its last name (the root path stays empty).
SCENIX_API path_t parent_path(const path_t& path);
SCENIX_API path_t child_path(const path_t& parent, const plexo::ustring& name);
// Names joined with '/', for messages.
SCENIX_API std::string to_string(const path_t& path);

// Paths as stored in property maps: a vector of boost::any holding plexo::ustring names.
SCENIX_API std::vector<boost::any> path_to_any_vector(const path_t& path);
// The reverse; throws boost::bad_any_cast for an element that is no plexo::ustring.
SCENIX_API path_t any_vector_to_path(const std::vector<boost::any>& values);

// The folder of `folders` that is `file` itself or one of its ancestors; an empty path
// when none is. Compared element by element after lexical normalisation.
SCENIX_API std::filesystem::path base_path(const std::filesystem::path& file, const std::set<std::filesystem::path>& folders);
// `file` relative to `base` ("textures/wood.jpg" for "/p/textures/wood.jpg" in "/p"),
// compared after lexical normalisation; `file` unchanged when it does not lie inside `base`.
SCENIX_API std::filesystem::path relative(const std::filesystem::path& file, const std::filesystem::path& base);

} // namespace scenix
