#pragma once

// A path node: one place of a node in the scene graph. It holds the path, the node and
// three parameter map objects of its own (local node parameters, transform parameters,
// local material), so one node can sit at several places with different settings. Map
// objects never change; a setter installs a new one and, while the path node is in its
// graph, tells the graph's path-node callbacks.

#include "scenix/export.h"
#include "scenix/matrix.h"
#include "scenix/node.h"
#include "scenix/path.h"
#include "scenix/values.h"

#include <memory>
#include <mutex>
#include <set>

namespace scenix {

namespace detail {
class graph_core_t;
}

class SCENIX_API path_node_t {
public:
    path_node_t(std::weak_ptr<detail::graph_core_t> graph, path_t path, plexo::iptr<i_node_t> node, map_ptr node_params,
                map_ptr transform_params, map_ptr material_params);
    path_node_t(const path_node_t&) = delete;
    path_node_t& operator=(const path_node_t&) = delete;

    const path_t& get_path() const { return m_path; }
    const plexo::iptr<i_node_t>& get_node() const { return m_node; }

    // Kinds of the node when it is a transform (false otherwise).
    bool is_geometry_group() const;
    bool is_camera() const;
    bool is_light() const;
    // Non-zero for the transform that holds a camera or a light: the outliner lists such
    // places by their holder only.
    int is_camera_transform() const { return is_camera() ? 1 : 0; }
    int is_light_transform() const { return is_light() ? 1 : 0; }

    // The placement in the world at the graph's current evaluation time: the local
    // matrices of this path node and its ancestors in the graph, root first.
    matrix_t get_world_matrix() const;
    // The placement of the nearest place above this one that is in the graph (its world
    // matrix at `time`); the identity at the top or outside a graph.
    matrix_t get_parent_world_matrix(float time) const;
    // This place's part of the world matrix at `time`: its transform parameters' matrix
    // times the node's own matrix (a transform node's get_matrix; the identity otherwise).
    matrix_t get_local_matrix(float time) const;
    // True when this path node's or an ancestor's transform parameters are keyframed or
    // placed by an animation channel of two or more scenes.
    bool is_animated() const;

    // Node parameters (name, `_active_`, `_visible_`, `_tessellation_`, camera and light
    // values) come in two maps. The local map holds what was set on this place of the
    // node (empty for a fresh place); get_params gives the values in force: the node's
    // own parameters with the local map laid over them (scenix::merge). Never null.
    map_ptr get_params() const;
    map_ptr get_local_params() const;
    void set_local_params(map_ptr params);
    // The names the scene-graph commands and older callers use for the local map.
    void set_params(map_ptr params) { set_local_params(std::move(params)); }
    map_ptr get_node_params() const { return get_local_params(); }
    void set_node_params(map_ptr params) { set_local_params(std::move(params)); }
    // Transform parameters of this place: `_xform_type_` `_lookat_` (`_eye_`, `_target_`,
    // `_up_`), `_srt_` (`_scale_`, `_rotation_` in degrees, `_translation_`) or `_matrix_`
    // (a `_matrix_` value); any of them plain or keyframed. Null when the place has none.
    map_ptr get_transform_params() const;
    void set_transform_params(map_ptr params);
    // The material likewise: the local map (empty for a fresh place) and the material in
    // force, the geometry instance's own material with the local map laid over it (null
    // when the node has no material of its own and the local map is empty).
    map_ptr get_material() const;
    map_ptr get_local_material() const;
    void set_local_material(map_ptr params);
    map_ptr get_material_params() const { return get_local_material(); }
    void set_material_params(map_ptr params) { set_local_material(std::move(params)); }
    // A material node (answers iid_material and iid_node) over get_material; null with it.
    // Each change of the local material makes a new one, so renderers that key materials
    // by node see the edit.
    plexo::iptr<i_node_t> get_material_node() const;

    bool in_graph() const;

private:
    friend class detail::graph_core_t;
    // Every map is interned; the effective ones are made again whenever a local map changes.
    struct maps_t {
        map_ptr local, params, transform, local_material, material;
        plexo::iptr<i_node_t> material_node;
    };
    maps_t maps() const;
    map_ptr effective_params(const map_ptr& local) const;
    map_ptr effective_material(const map_ptr& local) const;

    std::weak_ptr<detail::graph_core_t> m_graph;
    path_t m_path;
    plexo::iptr<i_node_t> m_node;
    mutable std::mutex m_mutex;
    maps_t m_maps;
};

using path_node_ptr = std::shared_ptr<path_node_t>;
using path_node_set_t = std::set<path_node_ptr>;

} // namespace scenix
