#pragma once

// The asset manager: saves parts of a scene as asset files (".lxa") into a library folder,
// loads asset files for placement (each file once while something uses it), reads an
// asset file's information map without its geometry, and tells the scene serializer how
// a library asset is referred to from a project.
//
// Asset files come from downloaded packages, so a file path inside an asset is confined
// to the asset's folder: an absolute path or one that climbs out with ".." is taken by its
// file name inside that folder, and nothing outside it is read.

#include "scenix/export.h"
#include "scenix/scenix.h"

#include "plexo/guid.h"
#include "plexo/object_factory.h"

#include <boost/bimap.hpp>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace scenix {

SCENIX_API extern const plexo::guid_t iid_asset_manager;

// Called during a save with the asset's own graph and its information map; adds the
// thumbnail entries (`_thumbnail_`, `_thumbnail_alpha_`) to the map. The graph may be
// changed meanwhile but must be as before when the function returns.
using thumbnail_function_t = std::function<void(const plexo::iptr<i_scenix_t>& graph, any_map& params)>;
// Source texture <-> its copy in the destination folder, shared by the saves of one job so
// that a texture used by several assets is copied once.
using texture_copy_map_t = boost::bimap<std::filesystem::path, std::filesystem::path>;

// A loaded asset file: its own graph and the asset node at its top. The graph holds the
// asset's path node at { "asset", name } and the asset's content below it, so the content
// lies at paths of three names or more (what placement copies). Both null on failure.
struct loaded_asset_t {
    plexo::iptr<i_scenix_t> graph;
    plexo::iptr<i_node_t> node;
    path_node_ptr path_node;
    explicit operator bool() const { return bool(node); }
};

struct i_asset_manager_t : plexo::i_unknown_t {
    // Writes the asset at `node` (a path node of `graph`, with everything below it) as
    // "<folder>/<name>.lxa" (a unique name when that file exists). The information map
    // gets `_name_` = name and `_id_` = id as text; `thumbnail` adds its entries. File
    // textures are copied beside the asset file (once per `copies`) and referred to by
    // file name; `overwrite` allows writing over an existing file of that name instead
    // of making the name unique. Every file created is added to `files`. The file is
    // written beside and renamed into place: any failure (a throwing thumbnail function,
    // the disk) removes what this save created and leaves the folder as it was. Throws
    // std::invalid_argument for a null graph or node, std::runtime_error for I/O errors.
    virtual void save(const std::filesystem::path& folder, const plexo::iptr<i_scenix_t>& graph, const path_node_ptr& node,
                      const std::string& name, const plexo::guid_t& id, bool overwrite, const thumbnail_function_t& thumbnail,
                      std::set<std::filesystem::path>& files, texture_copy_map_t& copies) = 0;
    // The asset of `file`: the same graph and node for as long as the asset stays cached
    // (see notify); empty when the file cannot be read.
    virtual loaded_asset_t load(const std::filesystem::path& file) = 0;
    // The information map of `file` (`_name_`, `_id_`, `_thumbnail_`, `_thumbnail_alpha_`)
    // without reading its geometry; empty when the file cannot be read.
    virtual any_map get_asset_params(const std::filesystem::path& file) = 0;
    // A loaded library file as a project refers to it: its path relative to the asset
    // folder that holds it ("Chairs/Chair.lxa"); empty for a file outside every asset folder.
    virtual std::filesystem::path make_reference(const std::filesystem::path& file) const = 0;
    // The file of a reference: the first asset folder holding it; empty when none does or
    // the reference leaves the folder.
    virtual std::filesystem::path resolve_reference(const std::filesystem::path& reference) const = 0;
    // After every command: drops the cached assets that nothing holds any more (no graph
    // places them, no caller keeps them). Returns how many were dropped.
    virtual int notify() = 0;
    // How many assets are cached now.
    virtual std::size_t cached_count() const = 0;
};

// `factory` creates the graphs of loaded assets (null: the library's own); `base_folders`
// are the search folders of those graphs, `library_folders` the library roots and
// `asset_folders` the folders that library references are relative to.
SCENIX_API plexo::iptr<i_asset_manager_t> create_asset_manager(const plexo::iptr<plexo::i_object_factory_t>& factory,
                                                               const std::set<std::filesystem::path>& base_folders,
                                                               const std::set<std::filesystem::path>& library_folders,
                                                               const std::set<std::filesystem::path>& asset_folders);

} // namespace scenix
