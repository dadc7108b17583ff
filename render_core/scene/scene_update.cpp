// The scene update: brings the render-side mirror up to date with the graph, doing only
// the work that the dirty bits and the changed records call for.

#include "scene/scene.h"

#include "base/i_environment.h"
#include "base/i_material.h"
#include "base/i_medium.h"
#include "base/i_texture.h"
#include "ids.h"
#include "math/transform.h"
#include "params/param_access.h"
#include "shapes/i_rtc_geometry.h"

#include "scenix/ids.h"
#include "scenix/params.h"

#include <cmath>

namespace VORTA_NS {

using simd::float4;
namespace sp = scenix::params;

// What one update carries through its steps.
struct scene_t::walk_t {
    std::function<void(float, const std::string&)> progress;
    std::string text;
    std::shared_ptr<const scenix::path_index_t> index;
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    float shutter_open = 0, shutter_close = 0;

    void report()
    {
        if (progress)
            progress(float(done) / float(total + 1), text);
        ++done;
    }
};

namespace {

math::affine to_affine(const scenix::matrix_t& m)
{
    const auto column = [&](int i) { return float4(m.c[i][0], m.c[i][1], m.c[i][2], m.c[i][3]); };
    return {column(0), column(1), column(2), column(3)};
}

plexo::iptr<i_transform_t> make_transform(const std::vector<math::affine>& samples)
{
    plexo::iptr<i_transform_t> transform;
    transform_t::create(transform, samples);
    return transform;
}

bool is_active(const scenix::path_node_t& node)
{
    bool active = true;
    try_get_param(node.get_params(), sp::_active_, active);
    return active;
}

// Ends the graph's evaluation however the update leaves.
class evaluation_t {
public:
    evaluation_t(scenix::i_scenix_compute_t& compute, float open, float close) : m_compute(compute)
    {
        m_compute.begin(open, close);
    }
    ~evaluation_t() { m_compute.end(); }
    evaluation_t(const evaluation_t&) = delete;
    evaluation_t& operator=(const evaluation_t&) = delete;

private:
    scenix::i_scenix_compute_t& m_compute;
};

} // namespace

void scene_t::update(std::function<void(float, const std::string&)> progress, float shutter_open, float shutter_close)
{
    walk_t walk{std::move(progress), scenix::_Tr("Updating Scene"), m_graph->get_path_nodes()};
    walk.shutter_open = shutter_open;
    walk.shutter_close = shutter_close;
    if (walk.progress)
        walk.progress(0.0f, walk.text);
    mark_animated_for_shutter(shutter_open, shutter_close);

    // The geometry walk visits each changed group's subtree, the group included.
    for (const auto& record : m_changed.get<1>())
        if ((record->changes & record_change::contents) && record->path_node->is_geometry_group())
            walk.total += walk.index->subtree(record->path()).size();

    rebuild(walk);
    if (walk.progress)
        walk.progress(1.0f, walk.text);
}

void scene_t::rebuild(walk_t& walk)
{
    evaluation_t evaluation(*m_compute, walk.shutter_open, walk.shutter_close);
    if (m_dirty & scene_dirty::transforms)
        update_transforms(walk.shutter_open, walk.shutter_close);
    for (const auto& record : m_changed.get<1>())
        update_record(*record, walk);
    m_changed.clear();
    if (m_dirty & scene_dirty::background)
        update_background();
    // The cache keeps its vacuum for good, so the integrators' plain pointers to the
    // scene's medium stay valid across updates.
    m_cache->get_vacuum_medium(m_medium);
    if (m_dirty & scene_dirty::reattach)
        attach_instances();
    if (m_dirty & scene_dirty::commit)
        rtcCommitScene(m_rtc_scene);
    update_bounds();
    update_environment_weight();
    if (m_dirty & scene_dirty::emitters)
        update_emitters();
    if (m_dirty & scene_dirty::graph)
        m_cache->prune();
    m_dirty &= ~scene_dirty::all;
}

void scene_t::update_record(instance_t& record, walk_t& walk)
{
    if (record.changes & record_change::contents) {
        const auto range = walk.index->subtree(record.path());
        record.emissive = false;
        if (record.path_node->is_geometry_group())
            update_geometry_group(record, range, walk);
        else if (record.path_node->is_camera())
            update_camera_holder(record, range);
        else if (record.path_node->is_light())
            update_light_holder(record, range);
    }
    if ((record.changes & record_change::transform) && record.object) {
        record.object->set_transform(record.transform);
        record.changes &= ~record_change::transform;
        if (auto geometry = plexo::iptr<i_rtc_geometry_t>::query(record.object, iid_rtc_geometry))
            geometry->commit();
    }
}

// A new shutter interval is a new time for the graph: animated path nodes (keyframes,
// camera animation channels) are evaluated again though nothing in the graph changed.
void scene_t::mark_animated_for_shutter(float shutter_open, float shutter_close)
{
    if (shutter_open == m_shutter_open && shutter_close == m_shutter_close)
        return;
    m_shutter_open = shutter_open;
    m_shutter_close = shutter_close;
    for (const auto& record : m_instances) {
        if (!record->path_node->is_animated())
            continue;
        record->changes |= record_change::transform;
        m_changed.insert(record);
        m_dirty |= scene_dirty::transforms | scene_dirty::commit | (record->emissive ? scene_dirty::emitters : 0u);
    }
}

// Every changed record with a moved transform gets a new transform_t: one sample for a
// static path node, 16 evenly spaced over the shutter interval (both ends included) for
// an animated one while the interval is open. Static edits are applied whether or not
// anything moves.
void scene_t::update_transforms(float shutter_open, float shutter_close)
{
    std::vector<instance_t*> moving, still;
    for (const auto& record : m_changed)
        if (record->changes & record_change::transform)
            (shutter_open != shutter_close && record->path_node->is_animated() ? moving : still)
                .push_back(record.get());

    m_compute->set_time(shutter_open);
    for (instance_t* record : still)
        record->transform = make_transform({to_affine(record->path_node->get_world_matrix())});
    if (moving.empty())
        return;

    constexpr int samples = 16;
    std::vector<std::vector<math::affine>> matrices(moving.size());
    for (int i = 0; i < samples; ++i) {
        m_compute->set_time(shutter_open + float(i) * (shutter_close - shutter_open) / float(samples - 1));
        for (std::size_t k = 0; k < moving.size(); ++k)
            matrices[k].push_back(to_affine(moving[k]->path_node->get_world_matrix()));
    }
    for (std::size_t k = 0; k < moving.size(); ++k)
        moving[k]->transform = make_transform(matrices[k]);
}

void scene_t::update_geometry_group(instance_t& record, std::span<const scenix::path_node_ptr> range, walk_t& walk)
{
    path_node_list path_nodes;
    geometry_list geometries;
    material_list materials;
    std::vector<float> tessellations;
    flag_list flags;
    shape_key_set keys;

    for (const auto& child : range) {
        const bool direct = scenix::is_child(record.path(), child->get_path());
        auto instance = direct ? plexo::iptr<scenix::i_geometry_instance_t>::query(child->get_node(),
                                                                                   scenix::iid_geometry_instance)
                               : nullptr;
        if (instance && is_active(*child)) {
            plexo::iptr<i_material_t> material;
            m_cache->get_material(material, child->get_node(), child->get_material_node());
            record.emissive |= scenix::is_emissive(child->get_material());
            path_nodes.push_back(child);
            auto geometry = instance->get_geometry();
            float tessellation = 1.0f;
            plexo::iptr<i_vertex_displacement_t> displacement;
            if (plexo::iptr<plexo::i_unknown_t>::query(geometry, scenix::iid_mesh)) {
                try_get_param(child->get_params(), sp::_tessellation_, tessellation);
                if (material)
                    displacement = material->get_displacement();
            }
            geometries.push_back(geometry);
            materials.push_back(material);
            tessellations.push_back(tessellation);
            bool visible = true;
            try_get_param(child->get_params(), sp::_visible_, visible);
            flags.push_back(visible ? 0u : 1u);
            keys.insert({tessellation, displacement, geometry});
        }
        walk.report();
    }

    if (record.object && record.shape_keys == keys) {
        // Same geometry: keep the Embree instance, hand over materials and visibility.
        record.object->set_materials(materials);
        record.object->set_flags(flags);
        record.changes &= ~record_change::contents;
        return;
    }
    plexo::iptr<i_shape_group_t> group;
    m_cache->get_shape_group(group, keys, geometries, materials, tessellations);
    m_cache->make_shape_instance(record.object, path_nodes, group, record.transform, materials, flags);
    record.shape_keys = std::move(keys);
    record.changes &= ~record_change::all;
    m_dirty |= scene_dirty::reattach | scene_dirty::commit;
}

void scene_t::update_camera_holder(instance_t& record, std::span<const scenix::path_node_ptr> range)
{
    // The first camera child, active or not.
    for (const auto& child : range) {
        if (!scenix::is_child(record.path(), child->get_path()) ||
            !plexo::iptr<plexo::i_unknown_t>::query(child->get_node(), scenix::iid_camera))
            continue;
        m_cache->make_camera(record.object, child, child->get_params(), record.transform);
        record.changes &= ~record_change::all;
        return;
    }
}

void scene_t::update_light_holder(instance_t& record, std::span<const scenix::path_node_ptr> range)
{
    // The first active light child. Point lights are emitters of the list; the
    // environment is sampled apart.
    for (const auto& child : range) {
        if (!scenix::is_child(record.path(), child->get_path()) || !is_active(*child) ||
            !plexo::iptr<plexo::i_unknown_t>::query(child->get_node(), scenix::iid_light))
            continue;
        m_cache->make_light(record.object, child, child->get_params(), record.transform);
        record.changes &= ~record_change::all;
        record.emissive = record.object && !plexo::iptr<i_environment_t>::query(record.object, iid_environment);
        // A new light may be the environment (instance 0) or an emitter: attach again and
        // rebuild the emitters, or the new light would not be seen until another edit.
        m_dirty |= scene_dirty::reattach | scene_dirty::commit | scene_dirty::emitters;
        return;
    }
}

// The graph's `_background_` image as a texture; without one (or when it cannot be made)
// camera rays that leave the scene see the environment.
void scene_t::update_background()
{
    m_background = nullptr;
    try {
        const auto background = get_param<any_map>(m_graph->get_params(), sp::_background_);
        param_ptr texture;
        m_cache->make_param(texture, nullptr, math::affine::identity(), background, sp::_image_);
        m_background = plexo::iptr<i_2d_spectrum_t>::query(texture, iid_2d_spectrum);
    } catch (const std::exception&) {
        m_background = nullptr;
    }
}

void scene_t::detach_instances() noexcept
{
    for (unsigned id : m_rtc_ids)
        rtcDetachGeometry(m_rtc_scene, id);
    m_rtc_ids.clear();
}

void scene_t::attach_instances()
{
    detach_instances();
    m_attached.clear();
    m_path_node_ids.clear();
    m_attached.resize(1);

    instance_ptr environment;
    for (const auto& record : m_instances.get<1>()) {
        if (plexo::iptr<i_environment_t>::query(record->object, iid_environment)) {
            environment = record;
            continue;
        }
        const auto id = unsigned(m_attached.size());
        if (auto geometry = plexo::iptr<i_rtc_geometry_t>::query(record->object, iid_rtc_geometry)) {
            if (RTCGeometry g = geometry->get_geometry()) {
                rtcAttachGeometryByID(m_rtc_scene, g, id);
                m_rtc_ids.push_back(id);
            }
        }
        m_attached.push_back(record);
    }
    m_attached[0] = environment ? environment : m_empty_environment;

    for (std::size_t i = 0; i < m_attached.size(); ++i) {
        if (!m_attached[i]->object)
            continue;
        const auto& nodes = m_attached[i]->object->get_path_nodes();
        for (std::size_t j = 0; j < nodes.size(); ++j)
            if (nodes[j])
                m_path_node_ids.insert(nodes[j], (std::uint64_t(j) << 32) | i);
    }
}

// The scene box grown by 10 % about its centre, and its bounding sphere; (-1, 1) on every
// axis for a scene without geometry.
void scene_t::update_bounds()
{
    RTCBounds b;
    rtcGetSceneBounds(m_rtc_scene, &b);
    const float4 lower(b.lower_x, b.lower_y, b.lower_z, b.align0);
    const float4 upper(b.upper_x, b.upper_y, b.upper_z, b.align1);
    if (simd::movemask(lower > upper) & 0x7) {
        m_bounds = {float4(-1.0f), float4(1.0f)};
    } else {
        const float4 c = (lower + upper) * 0.5f;
        m_bounds = {c + (lower - c) * 1.1f, c + (upper - c) * 1.1f};
    }
    m_sphere_center = (m_bounds.min + m_bounds.max) * 0.5f;
    const float4 r = m_sphere_center - m_bounds.max;
    m_sphere_radius = std::sqrt(simd::dot3(r, r));
}

void scene_t::update_environment_weight()
{
    m_environment_weight = 0;
    if (m_attached.empty() || !m_attached[0])
        return;
    if (auto environment = plexo::iptr<i_environment_t>::query(m_attached[0]->object, iid_environment))
        m_environment_weight = environment->get_power();
}

void scene_t::update_emitters()
{
    m_emission_infos.clear();
    for (std::size_t j = 1; j < m_attached.size(); ++j) {
        if (!m_attached[j] || !m_attached[j]->object)
            continue;
        const std::size_t n = m_emission_infos.size();
        m_attached[j]->object->add_emission(*this, m_emission_infos);
        for (std::size_t k = n; k < m_emission_infos.size(); ++k)
            m_emission_infos[k].instance = std::int32_t(j);
    }
    m_emitter_keys = make_emitter_lookup(m_emission_infos);
    m_light_sampler = m_emission_infos.empty() ? nullptr : make_light_sampler(m_emission_infos);
}

} // namespace VORTA_NS
