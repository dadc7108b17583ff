#pragma once

// Deleting a material of the user library: the material file and the texture files that
// belong to it alone. A texture is removed only when it lies in the user library's
// materials folder and no other material there names it, so a shared texture, one of the
// standard library or one elsewhere on the disk (a path such as "../../x") survives.

#include "plexo/any_map.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace app {

using texture_resolver_t = std::function<std::filesystem::path(const std::filesystem::path&)>;

// Every texture file `material` names (`_file_path_` and `_file_name_` texts at any depth),
// resolved to a full path by `resolve`; texts that are not UTF-8 are left out.
std::set<std::filesystem::path> material_textures(const plexo::any_map& material, const texture_resolver_t& resolve);

struct material_deletion_t {
    std::set<std::filesystem::path> textures; // to remove with the material
    std::set<std::filesystem::path> kept;     // named, but shared or outside the folder
};

// What deleting `material_file` (inside `user_materials`) removes besides the file itself.
// Reading the material throws as read_material does (then nothing must be removed); other
// materials of the folder that cannot be read are reported through `log` and name nothing.
material_deletion_t plan_material_deletion(const std::filesystem::path& material_file, const std::filesystem::path& user_materials,
                                           const std::set<std::filesystem::path>& base_folders, const texture_resolver_t& resolve,
                                           const std::function<void(const std::string&)>& log);

// Removes the planned textures and then the material file; failures are ignored (the page
// is reloaded anyway and shows what stayed).
void delete_material(const std::filesystem::path& material_file, const material_deletion_t& plan);

} // namespace app
