/*
 * Turns scene-graph data into built render objects. make_shape_group wraps each mesh geometry as a
 * shape with its material's displacement and its tessellation, gathers the shapes in one group and
 * builds the group's Embree scene. make_shape_instance wraps a group with a transform, materials
 * and flags and builds its instance geometry. make_light picks the light kind from the `_type_`
 * parameter, and make_camera returns an empty pointer for every type.
 */
#include "scene/shape_factory.h"

#include "base/i_material.h"
#include "ids.h"
#include "params/param_access.h"
#include "lights/null_environment.h"
#include "lights/point_light.h"
#include "scene/shape_group.h"
#include "scene/shape_instance.h"
#include "shapes/displacement_context.h"
#include "shapes/mesh.h"
#include "surface/null_displacement.h"

#include "scenix/ids.h"
#include "scenix/params.h"

namespace VORTA_NS {

namespace {

const plexo::iptr<i_vertex_displacement_t>& displacement_of(const plexo::iptr<i_material_t>& material)
{
    // A missing material, or one without displacement, falls back to the shared null displacement.
    if (material && material->get_displacement())
        return material->get_displacement();
    return null_displacement();
}

plexo::iptr<i_shape_t> make_shape(const plexo::iptr<scenix::i_geometry_t>& geometry,
                                  const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
{
    plexo::iptr<i_shape_t> shape;
    // Only geometries that answer the mesh interface become shapes. Any other kind leaves `shape`
    // empty, and that empty entry keeps its index in the group.
    if (auto mesh = plexo::iptr<plexo::i_unknown_t>::query(geometry, scenix::iid_mesh))
        mesh_t::create(shape, mesh, {}, displacement, tessellation);
    return shape;
}

} // namespace

const plexo::iptr<i_vertex_displacement_t>& null_displacement()
{
    // Created on the first call and shared by every later caller.
    static const auto shared =
        plexo::iptr<i_vertex_displacement_t>::query(null_displacement_t::create(), iid_vertex_displacement);
    return shared;
}

plexo::iptr<i_shape_group_t> make_shape_group(i_device_t& device, const geometry_list& geometries,
                                              const material_list& materials, const std::vector<float>& tessellations)
{
    shape_list shapes;
    shapes.reserve(geometries.size());
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        // A geometry past the end of the material list gets no material, hence the null
        // displacement. `tessellations` has no such guard and must hold an entry for each
        // geometry.
        const plexo::iptr<i_material_t> material = i < materials.size() ? materials[i] : nullptr;
        shapes.push_back(make_shape(geometries[i], displacement_of(material), tessellations[i]));
    }
    plexo::iptr<i_shape_group_t> group;
    shape_group_t::create(group, shapes);
    // The group's Embree scene is built here, so the returned group can be instanced at once.
    plexo::iptr<i_rtc_scene_t>::query(group, iid_rtc_scene)->build(device);
    return group;
}

plexo::iptr<i_instance_t> make_shape_instance(i_device_t& device, const path_node_list& path_nodes,
                                              const plexo::iptr<i_shape_group_t>& group,
                                              const plexo::iptr<i_transform_t>& transform,
                                              const material_list& materials, const flag_list& flags)
{
    plexo::iptr<i_instance_t> instance;
    shape_instance_t::create(instance, path_nodes, group, transform, materials, flags);
    plexo::iptr<i_rtc_geometry_t>::query(instance, iid_rtc_geometry)->build(device);
    return instance;
}

plexo::iptr<i_instance_t> make_camera(const std::shared_ptr<scenix::path_node_t>&,
                                      const plexo::iptr<plexo::i_uany_map_t>& params, const plexo::iptr<i_transform_t>&)
{
    get_param<plexo::ustring>(params, scenix::params::_type_);
    // No camera type is rendered by this build yet.
    return {};
}

plexo::iptr<i_instance_t> make_light(const std::shared_ptr<scenix::path_node_t>& node,
                                     const plexo::iptr<plexo::i_uany_map_t>& params,
                                     const plexo::iptr<i_transform_t>& transform)
{
    const auto type = get_param<plexo::ustring>(params, scenix::params::_type_);
    plexo::iptr<i_instance_t> light;
    // Any type other than point or hdri leaves `light` empty.
    if (type == scenix::params::_point_)
        point_light_t::create(light, node, params->get(), transform);
    else if (type == scenix::params::_hdri_)
        null_environment_t::create(light, node, transform);
    return light;
}

} // namespace VORTA_NS
