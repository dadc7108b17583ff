/*
 * Builds the accepted extensions per item kind and, from them, the flat list of library folders.
 * make_library_folder_list pairs each of the two libraries with each of the four kinds, joining
 * the library root with the kind's folder name. It copies each kind's extension set into its
 * entries.
 */
#include "app/core/application/library_folders.h"

#include "app/core/document/app_keys.h"

namespace app {

kind_extension_table_t make_kind_extensions(const app_folders_t& folders)
{
    // Extensions are stored with their dot and in lower case, and set lookups compare them
    // exactly.
    const std::set<boost::filesystem::path> images = {".hdr", ".exr", ".tga", ".bmp", ".jpg",
                                                      ".jpeg", ".tif", ".tiff", ".png"};
    return {
        {path_key::env, images},
        {path_key::bkg, images},
        {path_key::mat, {folders.get(path_key::mat_ext)}},
        {path_key::ast, {folders.get(path_key::ast_ext)}},
    };
}

std::vector<std::pair<plexo::ustring, library_folder_t>>
make_library_folder_list(const app_folders_t& folders, const kind_extension_table_t& extensions)
{
    std::vector<std::pair<plexo::ustring, library_folder_t>> list;
    // The outer loop over libraries and the inner loop over kinds give 2 × 4 = 8 entries in that
    // order.
    for (const plexo::ustring& library : {path_key::std_lib, path_key::usr_lib}) {
        const boost::filesystem::path& root = folders.get(library);
        for (const plexo::ustring& kind : {path_key::env, path_key::bkg, path_key::mat, path_key::ast}) {
            const auto known = extensions.find(kind);
            library_folder_t entry;
            // A kind missing from `extensions` gets an empty set.
            entry.extensions = known == extensions.end() ? std::set<boost::filesystem::path>{} : known->second;
            // Example: root "/lib/std" and kind folder "Env" give "/lib/std/Env".
            entry.folder = root / folders.get(kind);
            entry.root = root;
            list.emplace_back(kind, std::move(entry));
        }
    }
    return list;
}

} // namespace app
