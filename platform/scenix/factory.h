#pragma once

// Path nodes for new scene content. None of them joins the graph: the caller adds them
// (directly or through a node command). Names come from `_name_` in the node parameters
// and are made unique among the children of the parent path in the graph. The given
// node parameters and material become the node's own values; the path node's local maps
// start empty, and transform parameters are the path's.

#include "scenix/export.h"
#include "scenix/scenix.h"

namespace scenix {

// A transform under `parent`; the three flags say whether it holds geometry instances,
// a camera or a light.
SCENIX_API path_node_ptr create_transform_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& node_params,
                                                    const any_map& transform_params, unsigned geometry_group, unsigned camera_holder,
                                                    unsigned light_holder);
// The same at exactly `path`, taken or not: a caller that removes the old node at that
// path in the same command gets the new one in its place, not beside it.
SCENIX_API path_node_ptr create_transform_path_node_at(const plexo::iptr<i_scenix_t>& graph, const path_t& path,
                                                       const any_map& node_params, const any_map& transform_params,
                                                       unsigned geometry_group, unsigned camera_holder, unsigned light_holder);
SCENIX_API path_node_ptr create_camera_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params,
                                                 const any_map& transform_params);
SCENIX_API path_node_ptr create_light_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params);
// A geometry instance at exactly `path`.
SCENIX_API path_node_ptr create_geometry_instance_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path,
                                                            const plexo::iptr<i_geometry_t>& geometry, const any_map& node_params,
                                                            const any_map& material_params);
// A new plane or sphere (geometry parameters from `params`) instanced under `parent`.
SCENIX_API path_node_ptr create_plane_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params,
                                                const any_map& material_params);
SCENIX_API path_node_ptr create_sphere_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params,
                                                 const any_map& material_params);
// A sphere instanced at exactly `path`.
SCENIX_API path_node_ptr create_sphere_path_node_at(const plexo::iptr<i_scenix_t>& graph, const path_t& path, const any_map& params,
                                                    const any_map& material_params);
// Path nodes for an asset's hierarchy placed under `top` (the asset's own path node is
// the caller's); adds them to `out`.
SCENIX_API void make_path_nodes(const plexo::iptr<i_scenix_t>& graph, const path_t& top, const plexo::iptr<i_asset_t>& asset,
                                path_node_set_t& out);

} // namespace scenix
