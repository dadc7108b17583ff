/*
 * Reads material files into a parameter map and picks free file names for new ones. read_material
 * checks the header's first four bytes, reads the map after the header and then rewrites every
 * texture path into its in-memory form with rewrite_paths and in_memory_path. It fills in a
 * missing name from the file's stem. The result is built in a local map and moved into the
 * caller's map only at the end, so a throw at any step leaves the caller's map untouched.
 * material_file_name turns a name into a legal stem and uses is_free to find the first unused
 * numbered variant.
 */
#include "app/library/material_file.h"

#include "app/core/text/utf8_text.h"

#include "plexo/any_map_io.h"
#include "scenix/params.h"
#include "scenix/path.h"

#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace app {

namespace {

namespace fs = std::filesystem;
namespace params = scenix::params;

// The whole header is read, version included, though only its first four bytes are compared.
constexpr std::size_t header_size = material_file_header.size();

[[noreturn]] void invalid_format() { throw std::runtime_error("invalid material format"); }

bool is_texture_path_key(const plexo::ustring& key) { return key == params::_file_path_ || key == params::_file_name_; }

// Example: for file "/lib/a.lxm" and text "tex/b.png" the path becomes "/lib/tex/b.png". If a base
// folder contains it, the path is then expressed relative to that folder; otherwise it stays
// absolute.
fs::path in_memory_path(const fs::path& file, const base_folder_set_t& base_folders, const std::string& text)
{
    fs::path path = utf8_path(text);
    if (!path.is_absolute())
        path = file.parent_path() / path;
    const fs::path base = scenix::base_path(path, base_folders);
    if (!base.empty())
        path = scenix::relative(path, base);
    return path;
}

// A nested map is always recursed into, even under a texture key, and a texture key holding
// anything other than a plexo::ustring is left as it is.
void rewrite_paths(const fs::path& file, const base_folder_set_t& base_folders, plexo::any_map& map)
{
    for (auto& [key, value] : map) {
        if (auto* nested = boost::any_cast<plexo::any_map>(&value)) {
            rewrite_paths(file, base_folders, *nested);
        } else if (is_texture_path_key(key)) {
            if (const auto* text = boost::any_cast<plexo::ustring>(&value))
                value = plexo::ustring(to_utf8(in_memory_path(file, base_folders, text->string())));
        }
    }
}

// Example: "Red/Blue:1" becomes "Red_Blue_1".
std::string file_stem_for(std::string_view name)
{
    std::string stem(name);
    for (char& c : stem)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    // A file named only ".lxm" is hidden and has no extension, so no page would list it.
    return stem.empty() ? "Material" : stem;
}

// A path whose status cannot be determined at all (type none with an error set) also counts as
// free, so the name search ends there.
bool is_free(const fs::path& candidate)
{
    std::error_code error;
    const fs::file_status status = fs::status(candidate, error);
    return status.type() == fs::file_type::not_found || (error && status.type() == fs::file_type::none);
}

} // namespace

void read_material(const fs::path& file, const base_folder_set_t& base_folders, plexo::any_map& material)
{
    std::ifstream in(file, std::ios::binary);
    // An unopenable file gets the same error as a malformed one.
    if (!in.is_open())
        invalid_format();
    read_material(in, file, base_folders, material);
}

void read_material(std::istream& in, const fs::path& file, const base_folder_set_t& base_folders, plexo::any_map& material)
{
    std::array<char, header_size> read_header{};
    in.read(read_header.data(), read_header.size());
    // The gcount check catches a file shorter than the header before the comparison reads any
    // bytes that were not filled.
    if (in.gcount() != std::streamsize(header_size) || std::memcmp(read_header.data(), material_file_header.data(), 4) != 0)
        invalid_format();
    plexo::any_map read;
    plexo::read(in, read);
    rewrite_paths(file, base_folders, read);
    // The name is added after the path rewrite, so a bad texture path throws before any name is
    // set.
    if (!read.count(params::_name_))
        read[params::_name_] = to_utf8(file.stem());
    material = std::move(read);
}

void make_material_paths_relative(const fs::path& file, const base_folder_set_t& base_folders, plexo::any_map& material)
{
    // The rewrite works on a copy so that a throw partway through leaves `material` unchanged.
    plexo::any_map rewritten = material;
    rewrite_paths(file, base_folders, rewritten);
    material = std::move(rewritten);
}

std::string material_file_name(const plexo::any_map& material, const fs::path& folder, std::string& name)
{
    // Only a std::string name is taken; any other type keeps the `name` the caller passed in.
    const auto found = material.find(params::_name_);
    if (found != material.end())
        if (const auto* text = boost::any_cast<std::string>(&found->second))
            name = *text;
    const std::string stem = file_stem_for(name);
    std::string candidate = stem;
    // Example: if "Gold.lxm" exists, the candidates tried are "Gold-1", then "Gold-2", and so on,
    // until is_free accepts one.
    for (unsigned long long n = 1; !is_free(folder / utf8_path(candidate + material_extension)); ++n)
        candidate = stem + "-" + std::to_string(n);
    return candidate;
}

} // namespace app
