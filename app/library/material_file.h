#pragma once

// The material file: one material's parameter map (the map the scene graph keeps for a
// material node, with its preview thumbnails and texture references) behind an 8-byte
// header, the letters "lxm", a zero byte and the format version as a 32-bit little-endian
// integer. Texture paths in a file are relative to the file's folder or absolute; in
// memory they are relative to one of the base folders or absolute.

#include "app/core/materials/material_file_writer.h"

#include "plexo/any_map.h"

#include <filesystem>
#include <iosfwd>
#include <set>
#include <string>

namespace app {

using base_folder_set_t = std::set<std::filesystem::path>;

// Reads the material file `file` into `material`. Throws std::runtime_error "invalid
// material format" for a file that cannot be opened, is shorter than the header or does
// not start with "lxm" and a zero byte (the version is not looked at); the map reader's
// exceptions and std::range_error "bad conversion" for a texture path that is not UTF-8
// pass through. On success the texture paths are in their in-memory form (see
// make_material_paths_relative), a missing `_name_` holds the file's stem, and the result
// replaces `material`; on any failure `material` is left as it was.
void read_material(const std::filesystem::path& file, const base_folder_set_t& base_folders, plexo::any_map& material);
// The same over an open stream positioned at the header; `file` is the path the bytes
// come from (for the texture paths and the name).
void read_material(std::istream& in, const std::filesystem::path& file, const base_folder_set_t& base_folders,
                   plexo::any_map& material);

// Brings every image path (`_file_path_` or `_file_name_` holding a plexo::ustring, in
// nested maps at any depth) into the in-memory form: a relative path is taken relative to
// the folder of `file`; a path under one of the base folders then becomes relative to it,
// any other stays absolute. Entries of other types are left alone. Throws std::range_error
// "bad conversion" for a path that is not UTF-8, leaving `material` unchanged.
void make_material_paths_relative(const std::filesystem::path& file, const base_folder_set_t& base_folders,
                                  plexo::any_map& material);

// A file stem under which a new material file can be made in `folder`: the material's
// `_name_` (a std::string, copied into `name`), else `name` as passed, with each of
// \ / : * ? " < > | replaced by '_', "Material" when that is empty, then "-1", "-2", ...
// appended until nothing exists at folder / (stem + ".lxm").
std::string material_file_name(const plexo::any_map& material, const std::filesystem::path& folder, std::string& name);

} // namespace app
