#pragma once

// Texture sets: image files that share a base name and differ by a channel suffix
// (brick_basecolor.png, brick_roughness.png ...). Files are grouped by their names alone;
// an optional side marker ("front_" or "back_" before the suffix) makes a two-sided set.

#include <boost/filesystem/path.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct texture_set_t {
    // Set when any file of the set carried a side marker.
    bool two_sided = false;
    // "front-<channel>" or "back-<channel>" to the full path of the image file.
    std::map<std::string, std::wstring> files;
};

// Keyed by the full path of the set's files without extension, marker, suffix and one
// separator; ordered by plain comparison of the wide keys.
using texture_sets_t = std::map<std::wstring, texture_set_t>;

// How one file joins a set: side is "front", "back" or empty for an unmarked file, which
// serves both faces.
struct texture_file_match_t {
    std::wstring key;
    std::string side;
    std::string channel;
};

// The match of the image file `file` (a full path; its extension is not checked here), or
// nothing when its name ends in no suffix of the table.
std::optional<texture_file_match_t> match_texture_file(const std::wstring& file);

// Adds `file` to its set when it has an image extension (texture_image_extensions, in
// either case) and a matching name; a later file
// replaces an earlier one under the same key, side and channel. False when it was ignored.
bool add_texture_file(const std::wstring& file, texture_sets_t& sets);

// The sets that `files` (in that order) make. A name that is not UTF-8 cannot be matched
// case-blind or written back into a material; it is skipped and logged.
texture_sets_t group_texture_sets(const std::vector<boost::filesystem::path>& files);

} // namespace app
