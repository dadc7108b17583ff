#pragma once

// A path node: one place of a node in the scene graph. It holds the path, the node and
// three parameter map objects of its own (node, transform and material parameters), so
// one node can sit at several places with different settings. Map objects never change;
// a setter installs a new one and, while the path node is in its graph, tells the
// graph's path-node callbacks.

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
    int is_camera_transform() const { return is_camera() ? 1 : 0; }

    // The placement in the world at the graph's current evaluation time: the local
    // matrices of this path node and its ancestors in the graph, root first.
    matrix_t get_world_matrix() const;
    // The placement that this path node's own transform parameters give at `time`.
    matrix_t get_local_matrix(float time) const;
    // True when this path node's or an ancestor's transform parameters are keyframed.
    bool is_animated() const;

    // The node parameters (name, `_active_`, `_visible_`, `_tessellation_`, camera and
    // light values). Never null.
    map_ptr get_params() const { return get_node_params(); }
    void set_params(map_ptr params) { set_node_params(std::move(params)); }
    map_ptr get_node_params() const;
    void set_node_params(map_ptr params);
    // Transform parameters: `_xform_type_` `_lookat_` (`_eye_`, `_target_`, `_up_`), `_srt_`
    // (`_scale_`, `_rotation_` in degrees, `_translation_`) or `_matrix_` (a `_matrix_`
    // value); any of them plain or keyframed. Null when the path node has none.
    map_ptr get_transform_params() const;
    void set_transform_params(map_ptr params);
    // Material parameters; each change makes a new material node object, so renderers
    // that key materials by node see the edit.
    map_ptr get_material_params() const;
    void set_material_params(map_ptr params);
    // The material node (answers iid_material and iid_node); null without material parameters.
    plexo::iptr<i_node_t> get_material() const;

    bool in_graph() const;

private:
    friend class detail::graph_core_t;
    struct maps_t {
        map_ptr node, transform, material;
        plexo::iptr<i_node_t> material_node;
    };
    maps_t maps() const;

    std::weak_ptr<detail::graph_core_t> m_graph;
    path_t m_path;
    plexo::iptr<i_node_t> m_node;
    mutable std::mutex m_mutex;
    maps_t m_maps;
};

using path_node_ptr = std::shared_ptr<path_node_t>;
using path_node_set_t = std::set<path_node_ptr>;

} // namespace scenix
