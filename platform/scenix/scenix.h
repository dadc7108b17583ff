#pragma once

// The scene graph. Edits happen on one editing thread; every callback runs on that thread
// after its change, outside the graph's locks. Readers on other threads (the renderer's
// scene update) may read while nothing edits; index snapshots and map objects never
// change, so what a reader holds stays consistent.

#include "scenix/export.h"
#include "scenix/ids.h"
#include "scenix/path_index.h"
#include "scenix/path_node.h"
#include "scenix/values.h"

#include "plexo/unknown.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace scenix {

// How path nodes changed; the set holds the path nodes concerned.
enum PathNodeCallbackType : int {
    path_nodes_added = 0, // the added path nodes
    path_nodes_removed = 1, // the removed path nodes, descendants included
    transforms_changed = 2, // the moved path node and every path node below it
    params_changed = 3, // path nodes whose node or material parameters changed
    children_changed = 4, // added or removed path nodes whose parent stays: the parent's children changed
};

// How the graph as a whole changed.
enum ScenixCallbackType : int {
    scenix_params_changed = 0, // the graph's own parameter map (background and the rest)
    current_camera_changed = 1,
};

using path_node_callback_t = std::function<void(PathNodeCallbackType, const path_node_set_t&)>;
using scenix_callback_t = std::function<void(ScenixCallbackType)>;

struct i_scenix_t : plexo::i_unknown_t {
    // Resets the graph to empty (no path nodes, empty parameters, no camera).
    virtual void init() = 0;
    void init_graph() { init(); }

    virtual std::shared_ptr<const path_index_t> get_path_nodes() const = 0;
    // The same snapshot, for lookups by path or by node.
    std::shared_ptr<const path_index_t> get_path_node_index() const { return get_path_nodes(); }
    virtual path_t get_root_path() const = 0;

    // Map objects are interned (scenix/interning.h): an equal map gives the object in
    // use, so callers test "unchanged" by identity. The graph's parameter map and every
    // map put on one of its path nodes are interned the same way.
    virtual map_ptr make_params(any_map values) const = 0;
    map_ptr create_map(any_map values) const { return make_params(std::move(values)); }
    virtual map_ptr merge_params(const map_ptr& a, const map_ptr& b) const = 0; // b's entries win
    virtual map_ptr get_params() const = 0;
    virtual void set_params(map_ptr params) = 0;

    // A path node for `node` at `path`, not yet in the graph, with empty local maps and
    // no transform parameters: what is in force is the node's own (its parameters, a
    // geometry instance's material, a transform node's matrix). A transform node without
    // a `_name_` of its own gets { _name_: last name } as local parameters.
    virtual path_node_ptr make_path_node(const path_t& path, const plexo::iptr<i_node_t>& node) const = 0;
    // A path node with the given local node parameters, transform parameters and local
    // material (null local maps are empty; null transform parameters stay null).
    virtual path_node_ptr make_path_node(const path_t& path, const plexo::iptr<i_node_t>& node, map_ptr node_params,
                                         map_ptr transform_params, map_ptr material_params) const = 0;
    // Adds path nodes made by this graph. Throws std::invalid_argument, changing nothing,
    // when a path is already taken, appears twice, or a path node belongs to another graph.
    virtual void add_path_nodes(const path_node_set_t& nodes) = 0;
    // Removes the path nodes and everything below them; path nodes not in the graph are
    // ignored.
    virtual void remove_path_nodes(const path_node_set_t& nodes) = 0;
    // `parent` + `name`, or `name-1`, `name-2` ... when that path is taken.
    virtual path_t make_unique_child_path(const path_t& parent, const plexo::ustring& name) const = 0;

    virtual path_t get_current_camera_path() const = 0;
    virtual void set_current_camera_path(const path_t& path) = 0;
    void set_current_camera(const path_t& path) { set_current_camera_path(path); }

    virtual int register_path_node_callback(path_node_callback_t callback) = 0;
    virtual void unregister_path_node_callback(int id) = 0;
    virtual int register_scenix_callback(scenix_callback_t callback) = 0;
    virtual void unregister_scenix_callback(int id) = 0;

    // File and resource paths. A relative path is looked up against the owner's asset
    // folder (for nodes of an asset), the base folder, then the search folders; the
    // first existing file wins, else the path against the base folder is returned.
    virtual std::filesystem::path get_base_folder() const = 0;
    virtual void set_base_folder(const std::filesystem::path& folder) = 0;
    virtual void set_search_folders(std::vector<std::filesystem::path> folders) = 0;
    // The search folders as a set (the program's base folders), in the set's order.
    virtual void set_base_folders(const std::set<std::filesystem::path>& folders) = 0;
    virtual std::set<std::filesystem::path> get_base_folders() const = 0;
    // The folder that resource paths are made relative to (the base folder).
    std::filesystem::path get_resource_root() const { return get_base_folder(); }
    virtual std::filesystem::path resolve_path(const std::filesystem::path& file, const plexo::iptr<plexo::i_unknown_t>& owner) const = 0;
    virtual std::filesystem::path find_resource(const std::filesystem::path& file, const plexo::iptr<plexo::i_unknown_t>& owner) const = 0;
    std::filesystem::path resolve_resource_path(const plexo::iptr<plexo::i_unknown_t>& owner, const std::filesystem::path& file) const
    {
        return resolve_path(file, owner);
    }
    // `file` relative to the base folder when it lies inside it, else unchanged.
    virtual std::filesystem::path make_resource_path(const std::filesystem::path& file) const = 0;

    // The assets placed in the graph (path nodes whose node answers iid_asset), in path order.
    virtual std::vector<plexo::iptr<i_asset_t>> get_assets() const = 0;
    // An asset's source file (its `_file_path_`).
    virtual std::filesystem::path get_asset_path(const plexo::iptr<i_asset_t>& asset) const = 0;

    // After a graph was read (through the scene serializer, with iid_serializable) and
    // given its search folders and base folder: library references are loaded through the
    // asset manager the serializer had; one whose file is missing or unreadable stays an
    // unresolved reference (and is tried again the next time). Idempotent.
    virtual void prepare_after_read() = 0;
};

// Evaluation over a shutter interval: world matrices follow the evaluation time from
// begin to end. Outside an evaluation the time stays where it was last set (0 at first).
struct i_scenix_compute_t : plexo::i_unknown_t {
    virtual void begin(float open, float close) = 0; // time := open
    virtual void set_time(float time) = 0;
    virtual void end() = 0;
    virtual float get_time() const = 0;
};

SCENIX_API plexo::iptr<i_scenix_t> create_scenix();

} // namespace scenix
