// The scene cache's frame: the tables, shapes and shape groups, instances, cameras,
// lights and pruning. Material and texture translation and image loading have their own
// files.

#include "scene/scene_cache.h"

#include "camera/perspective_camera.h"
#include "ids.h"
#include "lights/hdri_environment.h"
#include "lights/null_environment.h"
#include "lights/point_light.h"
#include "scene/i_rtc_scene.h"
#include "scene/shape_group.h"
#include "scene/shape_instance.h"
#include "shapes/hair.h"
#include "shapes/i_rtc_geometry.h"
#include "shapes/mesh.h"
#include "shapes/plane.h"
#include "shapes/procedural_hair.h"
#include "shapes/sphere.h"
#include "surface/null_displacement.h"
#include "surface/null_emission.h"
#include "textures/i_samplable.h"

#include "scenix/ids.h"
#include "scenix/params.h"

#include <stdexcept>

namespace VORTA_NS {

namespace sp = scenix::params;

namespace {

template <class I>
bool is_a(const plexo::iptr<I>& object, const plexo::guid_t& iid)
{
    // True when the object answers iid; the queried pointer is used only as a test.
    return bool(plexo::iptr<plexo::i_unknown_t>::query(object, iid));
}

// Drops the entries whose object only the table still holds.
template <class Table>
void prune_table(Table& table)
{
    // add_ref followed by release returns the count without this loop's own reference. For
    // example, 1 becomes 2 and then 1 again, so the table is the only holder and the entry is
    // erased. Every entry must be non-null.
    for (auto it = table.begin(); it != table.end();) {
        it->second->add_ref();
        if (it->second->release() == 1)
            it = table.erase(it);
        else
            ++it;
    }
}

} // namespace

void scene_cache_t::create(plexo::iptr<i_scene_cache_t>& out, const plexo::iptr<i_device_t>& device,
                           const plexo::iptr<scenix::i_scenix_t>& graph)
{
    out = plexo::iptr<i_scene_cache_t>(new scene_cache_t(device, graph));
}

// One null displacement and one null emission are made per cache and shared by every shape and
// material that lacks its own.
scene_cache_t::scene_cache_t(const plexo::iptr<i_device_t>& device, const plexo::iptr<scenix::i_scenix_t>& graph)
    : m_device(device), m_graph(graph), m_null_displacement(null_displacement_t::create()),
      m_null_emission(null_emission_t::create())
{
}

bool scene_cache_t::query_interface(const plexo::guid_t& iid, void** out)
{
    plexo::clear_out(out);
    if (iid == plexo::iid_unknown || iid == iid_scene_cache)
        return plexo::answer(out, static_cast<i_scene_cache_t*>(this));
    return false;
}

long scene_cache_t::release()
{
    // Deletes the cache when the last reference goes.
    const long n = m_count.decrement();
    if (n == 0)
        delete this;
    return n;
}

plexo::iptr<i_shape_t> scene_cache_t::make_shape(const plexo::iptr<scenix::i_geometry_t>& geometry,
                                                 const plexo::iptr<i_vertex_displacement_t>& displacement,
                                                 float tessellation)
{
    plexo::iptr<i_shape_t> shape;
    // Chosen by interface. Meshes and hair go through the m_shapes table. Planes and spheres are
    // made anew on each call. An unknown geometry type gives an empty shape, which stays an empty
    // entry in its group.
    if (is_a(geometry, scenix::iid_mesh))
        get_mesh(shape, geometry, {}, displacement, tessellation);
    else if (is_a(geometry, scenix::iid_plane))
        plane_t::create(shape, geometry, {}, displacement, tessellation);
    else if (is_a(geometry, scenix::iid_sphere))
        sphere_t::create(shape, geometry, {}, displacement, tessellation);
    else if (is_a(geometry, scenix::iid_hair))
        get_hair(shape, geometry, {});
    else if (is_a(geometry, scenix::iid_procedural_hair))
        get_procedural_hair(shape, geometry, {});
    return shape;
}

void scene_cache_t::get_shape_group(plexo::iptr<i_shape_group_t>& out, const shape_key_set& key,
                                    const geometry_list& geometries, const material_list& materials,
                                    const std::vector<float>& tessellations)
{
    // A key already present returns the cached group, so equal geometry sets share one group and
    // its Embree scene.
    if (const auto it = m_shape_groups.find(key); it != m_shape_groups.end()) {
        out = it->second;
        return;
    }
    shape_list shapes;
    shapes.reserve(geometries.size());
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        // The tessellation and material lists may be shorter than the geometry list: missing
        // entries mean tessellation 1 and no material.
        const float t = i < tessellations.size() ? tessellations[i] : 1.0f;
        // A shape always gets a displacement: the null one when its material has none.
        const plexo::iptr<i_material_t> material = i < materials.size() ? materials[i] : nullptr;
        auto displacement = material ? material->get_displacement() : nullptr;
        if (!displacement)
            displacement = plexo::iptr<i_vertex_displacement_t>::query(m_null_displacement, iid_vertex_displacement);
        shapes.push_back(make_shape(geometries[i], displacement, t));
    }
    plexo::iptr<i_shape_group_t> group;
    shape_group_t::create(group, shapes);
    // The group is built before it is stored, so every group in the table is already built.
    plexo::iptr<i_rtc_scene_t>::query(group, iid_rtc_scene)->build(*m_device);
    m_shape_groups.emplace(key, group);
    out = std::move(group);
}

void scene_cache_t::get_mesh(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& mesh_node,
                             const plexo::iptr<plexo::i_unknown_t>& filter_source,
                             const plexo::iptr<i_vertex_displacement_t>& displacement, float tessellation)
{
    // The key combines tessellation, displacement and geometry, so one mesh with two displacements
    // becomes two shapes. An empty result is not stored, so the next call tries again.
    shape_key_t key{tessellation, displacement,
                    plexo::iptr<scenix::i_geometry_t>::query(mesh_node, scenix::iid_geometry)};
    if (const auto it = m_shapes.find(key); it != m_shapes.end()) {
        out = it->second;
        return;
    }
    plexo::iptr<i_shape_t> shape;
    mesh_t::create(shape, mesh_node, filter_source, displacement, tessellation);
    if (shape)
        m_shapes.emplace(std::move(key), shape);
    out = std::move(shape);
}

void scene_cache_t::get_hair(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& hair_node,
                             const plexo::iptr<plexo::i_unknown_t>& filter_source)
{
    // Hair has no tessellation or displacement, so the key fixes them at 1 and null.
    shape_key_t key{1.0f, nullptr, plexo::iptr<scenix::i_geometry_t>::query(hair_node, scenix::iid_geometry)};
    if (const auto it = m_shapes.find(key); it != m_shapes.end()) {
        out = it->second;
        return;
    }
    plexo::iptr<i_shape_t> shape;
    hair_t::create(shape, hair_node, filter_source);
    if (shape)
        m_shapes.emplace(std::move(key), shape);
    out = std::move(shape);
}

void scene_cache_t::get_procedural_hair(plexo::iptr<i_shape_t>& out, const plexo::iptr<plexo::i_unknown_t>& hair_node,
                                        const plexo::iptr<plexo::i_unknown_t>& filter_source)
{
    shape_key_t key{1.0f, nullptr, plexo::iptr<scenix::i_geometry_t>::query(hair_node, scenix::iid_geometry)};
    if (const auto it = m_shapes.find(key); it != m_shapes.end()) {
        out = it->second;
        return;
    }
    // The hair reads its images only while it builds, which happens inside this cache's
    // updates: it may refer to the cache without holding it.
    const auto images = [this](const any_map& image) {
        plexo::iptr<i_image_t> picture;
        get_image(picture, nullptr, image);
        return picture;
    };
    plexo::iptr<i_shape_t> shape;
    procedural_hair_t::create(shape, hair_node, filter_source, images);
    if (shape)
        m_shapes.emplace(std::move(key), shape);
    out = std::move(shape);
}

void scene_cache_t::make_shape_instance(plexo::iptr<i_instance_t>& out, const path_node_list& path_nodes,
                                        const plexo::iptr<i_shape_group_t>& group,
                                        const plexo::iptr<i_transform_t>& transform, const material_list& materials,
                                        const flag_list& flags)
{
    plexo::iptr<i_instance_t> instance;
    shape_instance_t::create(instance, path_nodes, group, transform, materials, flags);
    // The Embree geometry is built right away; instances are not cached, so each call makes and
    // builds a new one.
    plexo::iptr<i_rtc_geometry_t>::query(instance, iid_rtc_geometry)->build(*m_device);
    out = std::move(instance);
}

void scene_cache_t::make_camera(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                                const i_any_map_ptr_t& params, const plexo::iptr<i_transform_t>& transform)
{
    out = nullptr;
    // Only perspective cameras are made; any other type leaves out empty.
    if (get_param<plexo::ustring>(params, sp::_type_) == sp::_perspective_)
        out = plexo::iptr<i_instance_t>::query(perspective_camera_t::create(node, params->get(), transform),
                                               iid_instance);
}

void scene_cache_t::make_light(plexo::iptr<i_instance_t>& out, const std::shared_ptr<scenix::path_node_t>& node,
                               const i_any_map_ptr_t& params, const plexo::iptr<i_transform_t>& transform)
{
    out = nullptr;
    const auto type = get_param<plexo::ustring>(params, sp::_type_);
    // Point and HDRI lights are handled; any other type leaves out empty.
    if (type == sp::_point_) {
        point_light_t::create(out, node, params->get(), transform);
    } else if (type == sp::_hdri_) {
        try {
            param_ptr texture;
            // The image parameter is read with an identity transform; its owner is the light's
            // node, or none without a node.
            make_param(texture, node ? owner_node_t(node->get_node()) : nullptr, math::affine::identity(),
                       params->get(), sp::_image_);
            const auto spectrum = plexo::iptr<i_2d_spectrum_t>::query(texture, iid_2d_spectrum);
            const auto sampling = plexo::iptr<i_latlong_samplable_t>::query(texture, iid_latlong_samplable);
            // The HDRI needs both a spectrum to look up and a lat-long sampling to draw from;
            // lacking either falls back to the null environment.
            if (!spectrum || !sampling)
                throw std::runtime_error("cannot create param: " + sp::_image_.string());
            hdri_environment_t::create(out, node, params->get(), transform, spectrum, sampling);
        } catch (const std::exception&) {
            // No picture, no environment light: the scene stays dark rather than failing.
            out = nullptr;
            null_environment_t::create(out, node, transform);
        }
    }
}

void scene_cache_t::prune()
{
    // Groups are pruned before materials and images. Only the image tables are pruned under
    // m_image_mutex.
    prune_table(m_shape_groups);
    prune_table(m_materials);
    const std::lock_guard lock(m_image_mutex);
    prune_table(m_images);
    prune_table(m_bump_images);
}

std::uint64_t scene_cache_t::shape_memory()
{
    std::uint64_t bytes = 0;
    // Only shapes in m_shapes are counted; planes and spheres made by make_shape are not in it.
    for (const auto& [key, shape] : m_shapes)
        bytes += shape->memory_size();
    return bytes;
}

} // namespace VORTA_NS
