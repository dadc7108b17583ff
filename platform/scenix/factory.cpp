/*
 * Builds path nodes for new scene content without adding them to the graph. Each creator makes the
 * scene node and then a path node through graph->make_path_node. The creators that take a parent
 * choose a name with name_of, falling back to a default for each kind, and ask the graph for a
 * unique child path; the _at variants use the given path as is. Plane and sphere creators make a
 * geometry from the parameters and wrap it in a geometry instance. make_path_nodes expands an
 * asset's hierarchy under a top path.
 */
#include "scenix/factory.h"

#include "scenix/params.h"

namespace scenix {

namespace {

// Accepts a name stored either as std::string or as plexo::ustring. A missing key, an empty string
// of either type, or a value of any other type gives the fallback; for example, {_name_: ""} with
// fallback "Light" gives "Light".
plexo::ustring name_of(const any_map& params, const char* fallback)
{
    const auto it = params.find(params::_name_);
    if (it != params.end()) {
        if (const auto* s = boost::any_cast<std::string>(&it->second); s && !s->empty())
            return *s;
        if (const auto* u = boost::any_cast<plexo::ustring>(&it->second); u && !u->empty())
            return *u;
    }
    return fallback;
}

// An empty map yields no map at all, so a camera made without transform parameters gets a null
// transform map instead of an empty one.
map_ptr map_or_null(const plexo::iptr<i_scenix_t>& graph, const any_map& m) { return m.empty() ? nullptr : graph->make_params(m); }

path_node_ptr instance_under(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const plexo::iptr<i_geometry_t>& geometry,
                             const any_map& params, const any_map& material_params, const char* fallback)
{
    // The graph picks the final name, so two spheres both named "Ball" under the same parent get
    // different paths.
    const path_t path = graph->make_unique_child_path(parent, name_of(params, fallback));
    return create_geometry_instance_path_node(graph, path, geometry, params, material_params);
}

} // namespace

path_node_ptr create_transform_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& node_params,
                                         const any_map& transform_params, unsigned geometry_group, unsigned camera_holder, unsigned light_holder)
{
    // Same naming as the other creators, with "Transform" as the default name.
    const path_t path = graph->make_unique_child_path(parent, name_of(node_params, "Transform"));
    return create_transform_path_node_at(graph, path, node_params, transform_params, geometry_group, camera_holder, light_holder);
}

path_node_ptr create_transform_path_node_at(const plexo::iptr<i_scenix_t>& graph, const path_t& path, const any_map& node_params,
                                            const any_map& transform_params, unsigned geometry_group, unsigned camera_holder,
                                            unsigned light_holder)
{
    // The node's own matrix stays the identity: the placement is the path's.
    const auto node = create_transform_node(graph->make_params(node_params), geometry_group != 0, camera_holder != 0, light_holder != 0);
    // The local params and material stay null. The transform map is always made here, even from an
    // empty any_map, whereas a camera gets null for empty transform parameters.
    return graph->make_path_node(path, node, nullptr, graph->make_params(transform_params), nullptr);
}

path_node_ptr create_camera_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params,
                                      const any_map& transform_params)
{
    const path_t path = graph->make_unique_child_path(parent, name_of(params, "Camera"));
    // The camera parameters become the camera node's own; the transform map is present only when
    // transform_params is non-empty.
    return graph->make_path_node(path, create_camera_node(graph->make_params(params)), nullptr, map_or_null(graph, transform_params), nullptr);
}

path_node_ptr create_light_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params)
{
    const path_t path = graph->make_unique_child_path(parent, name_of(params, "Light"));
    // A light path node carries neither a transform map nor local maps.
    return graph->make_path_node(path, create_light_node(graph->make_params(params)), nullptr, nullptr, nullptr);
}

path_node_ptr create_geometry_instance_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& path,
                                                 const plexo::iptr<i_geometry_t>& geometry, const any_map& node_params,
                                                 const any_map& material_params)
{
    // node_params and material_params become the instance node's own values, not the path node's
    // local overrides.
    const auto node = create_geometry_instance_node(graph->make_params(node_params), geometry, graph->make_params(material_params));
    return graph->make_path_node(path, node, nullptr, nullptr, nullptr);
}

path_node_ptr create_plane_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params,
                                     const any_map& material_params)
{
    // The same params map serves three purposes: the plane's geometry parameters (as a uany map),
    // the instance's node parameters, and the source of its name.
    return instance_under(graph, parent, create_plane(plexo::make_uany_map(params)), params, material_params, "Plane");
}

path_node_ptr create_sphere_path_node(const plexo::iptr<i_scenix_t>& graph, const path_t& parent, const any_map& params,
                                      const any_map& material_params)
{
    return instance_under(graph, parent, create_sphere(plexo::make_uany_map(params)), params, material_params, "Sphere");
}

path_node_ptr create_sphere_path_node_at(const plexo::iptr<i_scenix_t>& graph, const path_t& path, const any_map& params,
                                         const any_map& material_params)
{
    // No uniqueness step is applied: the sphere lands at exactly `path`, even if a node already
    // sits there.
    return create_geometry_instance_path_node(graph, path, create_sphere(plexo::make_uany_map(params)), params, material_params);
}

void make_path_nodes(const plexo::iptr<i_scenix_t>& graph, const path_t& top, const plexo::iptr<i_asset_t>& asset, path_node_set_t& out)
{
    // A null graph or asset leaves `out` unchanged; `out` is never cleared, only added to.
    if (!graph || !asset)
        return;
    for (const auto& [relative, node] : asset->get_nodes()) {
        path_t path = top;
        // Each relative path is appended to the top path; for example, top {scene, car} plus
        // relative {body, wheel} gives {scene, car, body, wheel}.
        path.insert(path.end(), relative.begin(), relative.end());
        out.insert(graph->make_path_node(path, node));
    }
}

} // namespace scenix
