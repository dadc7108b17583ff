/*
 * Plans and carries out the removal of a user material and its textures. plan_material_deletion
 * reads the material and resolves every texture path it names. Textures inside the user materials
 * folder go into the delete set and all others into kept. It then reads every other material below
 * that folder and moves any texture they share into kept. delete_material removes the planned
 * textures and then the material file.
 */
#include "app/library/material_deletion.h"

#include "app/core/text/utf8_text.h"
#include "app/library/material_file.h"

#include "scenix/params.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <exception>
#include <stdexcept>

namespace app {

namespace fs = std::filesystem;
namespace p = scenix::params;

namespace {

void collect_textures(const plexo::any_map& map, const texture_resolver_t& resolve, std::set<fs::path>& out)
{
    for (const auto& [key, value] : map) {
        // Nested maps are searched at any depth.
        if (value.type() == typeid(plexo::any_map)) {
            collect_textures(boost::any_cast<const plexo::any_map&>(value), resolve, out);
        } else if ((key == p::_file_path_ || key == p::_file_name_) && value.type() == typeid(plexo::ustring)) {
            // A value that is not valid UTF-8 is skipped rather than ending the collection.
            try {
                out.insert(resolve(utf8_path(boost::any_cast<const plexo::ustring&>(value).string())));
            } catch (const std::range_error&) {
            }
        }
    }
}

// The path with links and "." / ".." resolved as far as it exists, for comparing.
fs::path real(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(path, ec);
    // On error it falls back to a purely lexical normal form, so the path can still be compared.
    return ec ? path.lexically_normal() : resolved;
}

bool inside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    // For example, /u/mat/wood/c.png in /u/mat gives wood/c.png and is inside. /u/tex/c.png gives
    // ../tex/c.png and is outside, and so is the folder itself, which gives ".". An empty result
    // means no relative path exists.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

} // namespace

std::set<fs::path> material_textures(const plexo::any_map& material, const texture_resolver_t& resolve)
{
    std::set<fs::path> textures;
    collect_textures(material, resolve, textures);
    return textures;
}

material_deletion_t plan_material_deletion(const fs::path& material_file, const fs::path& user_materials,
                                           const std::set<fs::path>& base_folders, const texture_resolver_t& resolve,
                                           const std::function<void(const std::string&)>& log)
{
    plexo::any_map material;
    // A read error propagates, and the caller then deletes nothing.
    read_material(material_file, base_folders, material);

    const fs::path folder = real(user_materials);
    const fs::path self = real(material_file);
    material_deletion_t plan;
    for (const fs::path& texture : material_textures(material, resolve)) {
        const fs::path resolved = real(texture);
        if (inside(resolved, folder))
            plan.textures.insert(resolved);
        else
            plan.kept.insert(resolved);
    }
    // With no texture to delete, no other material needs reading.
    if (plan.textures.empty())
        return plan;

    std::error_code ec;
    // Folders without permission are skipped; any other iteration error ends the walk.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path other = it->path();
        // Only material files other than the one being deleted; comparing real paths also skips a
        // link to it.
        if (boost::algorithm::to_lower_copy(other.extension().string()) != material_extension || real(other) == self)
            continue;
        plexo::any_map other_material;
        try {
            read_material(other, base_folders, other_material);
        } catch (const std::exception& e) {
            if (log)
                log("Delete Material: cannot read " + other.string() + ": " + e.what());
            continue;
        }
        for (const fs::path& texture : material_textures(other_material, resolve)) {
            const auto shared = plan.textures.find(real(texture));
            if (shared != plan.textures.end()) {
                // A texture another material also uses moves to kept and survives.
                plan.kept.insert(*shared);
                plan.textures.erase(shared);
            }
        }
    }
    return plan;
}

void delete_material(const fs::path& material_file, const material_deletion_t& plan)
{
    std::error_code ec;
    // Errors are ignored, and the material file is removed last.
    for (const fs::path& texture : plan.textures)
        fs::remove(texture, ec);
    fs::remove(material_file, ec);
}

} // namespace app
