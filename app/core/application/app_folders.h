#pragma once

// The folder registry: every folder, folder name and file extension the program uses,
// looked up by key (app/core/document/app_keys.h, namespace path_key). Filled once at start-up.

#include "plexo/ustring.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <set>

namespace app {

// What the registry derives its folders from.
struct app_folder_inputs_t {
    boost::filesystem::path executable_folder;
    boost::filesystem::path home;
    // The user's local application-data folder (per-user data that is not a document).
    boost::filesystem::path local_data;
    // The user's Documents folder, where an earlier version kept its folder.
    boost::filesystem::path documents;

    // The running program's view: the toolkit's executable path, home folder and Documents
    // folder, and the XDG data home ($XDG_DATA_HOME when absolute, else home/.local/share).
    // Needs the toolkit's application object.
    static app_folder_inputs_t from_system();
};

class app_folders_t {
public:
    std::map<plexo::ustring, boost::filesystem::path> paths;
    // Handed to the scene graph and the asset manager with every document.
    std::set<boost::filesystem::path> base_folders;
    std::set<boost::filesystem::path> library_roots;
    std::set<boost::filesystem::path> asset_folders;

    // Fills the registry from app_folder_inputs_t::from_system().
    void init_app_folders();
    // Finds the resource and render-core folders, makes the resource folder the working
    // directory (and the one entry of resource_folders()), registers the per-user folders,
    // moves an earlier version's documents folder, creates every folder and fills the three
    // sets. Throws std::runtime_error (or the path library's error, derived from it) with
    // the user-facing reason; what was registered before the failure stays.
    void init_app_folders(const app_folder_inputs_t& inputs);

    // The value registered under `key`; an empty path for a key that is not registered
    // (possible only after a failed init_app_folders).
    const boost::filesystem::path& get(const plexo::ustring& key) const;
};

// The resource folder ("res") and the render-core folder ("lib") of the installation that
// `executable_folder` belongs to; throws std::runtime_error "Cannot find application
// folder!" when no known layout matches.
std::pair<boost::filesystem::path, boost::filesystem::path>
probe_installation(const boost::filesystem::path& executable_folder);

// Where the thumbnail of library item `item` is kept: `thumb_folder` / the item's path
// below the parent of its library folder `root`, so equal paths in two libraries differ
// by the library's folder name. The extension is left as it is. The item's path is taken
// as listed, links unresolved: an item linked in from elsewhere keeps its thumbnail inside
// `thumb_folder` instead of writing one beside the link's target. An item that does not lie
// below the parent of `root` throws std::invalid_argument.
boost::filesystem::path thumbnail_path(const boost::filesystem::path& thumb_folder,
                                       const boost::filesystem::path& root,
                                       const boost::filesystem::path& item);

} // namespace app
