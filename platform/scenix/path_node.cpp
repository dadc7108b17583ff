/*
 * Computes where a path node is placed and which parameters are in force there. A path node keeps
 * its interned maps in one struct guarded by a mutex; getters copy the whole struct, and setters
 * build new effective maps outside the lock, swap them in together and then notify the graph.
 * World matrices come from walking up through the ancestor paths the graph's current index holds,
 * and a place centred on the camera cuts the walk short at the camera's eye.
 */
#include "scenix/path_node.h"

#include "graph_core.h"
#include "scenix/anim_channel.h"
#include "scenix/interning.h"
#include "scenix/transform_params.h"
#include "scenix/params.h"
#include "scenix/center_on_camera.h"
#include "scenix/path_index.h"

#include <optional>

namespace scenix {

namespace {

plexo::iptr<i_transform_t> transform_of(const plexo::iptr<i_node_t>& node)
{
    return plexo::iptr<i_transform_t>::query(node, iid_transform);
}

plexo::iptr<i_node_t> material_node_for(const map_ptr& material) { return material ? create_material_node(material) : nullptr; }

bool map_is_animated(const any_map& m)
{
    // A map that is itself an animated channel counts, as does any entry that is_animated reports
    // for its key.
    if (is_animated_channel(m))
        return true;
    for (const auto& entry : m)
        if (is_animated(m, entry.first))
            return true;
    return false;
}

// The translation that puts a place centred on the camera at the camera's eye, or none
// when the graph has no current camera in its index.
std::optional<matrix_t> camera_eye_translation(const path_index_t& index, const path_t& camera, float time)
{
    const auto node = camera.empty() ? nullptr : index.find(camera);
    if (!node)
        return std::nullopt;
    // The camera looks from its own origin: the eye is where its world matrix puts it.
    const matrix_t world = world_matrix(*node, index, camera, time);
    // Only the position is kept, taken from c[3][0..2] of the camera's world matrix; its rotation
    // and scale are dropped.
    return translation_matrix({world.c[3][0], world.c[3][1], world.c[3][2]});
}

bool camera_is_animated(const path_index_t& index, const path_t& camera)
{
    const auto node = camera.empty() ? nullptr : index.find(camera);
    return node && node->is_animated();
}

} // namespace

bool is_centered_on_camera(const path_node_t& node, const path_t& camera)
{
    // A camera placed inside such a place would chase itself: the behaviour is then off.
    if (camera.empty() || is_prefix(node.get_path(), camera))
        return false;
    const map_ptr params = node.get_params();
    if (!params)
        return false;
    const auto it = params->get().find(params::_behavior_);
    if (it == params->get().end())
        return false;
    if (const auto* u = boost::any_cast<plexo::ustring>(&it->second))
        return *u == params::_center_on_camera_;
    if (const auto* s = boost::any_cast<std::string>(&it->second))
        return *s == params::_center_on_camera_.string();
    return false;
}

matrix_t world_matrix(const path_node_t& node, const path_index_t& index, const path_t& camera, float time)
{
    // From the place up to the root; a place centred on the camera replaces everything
    // above it by the camera's eye.
    const auto centred = [&](const path_node_t& place, const matrix_t& below) -> std::optional<matrix_t> {
        if (!is_centered_on_camera(place, camera))
            return std::nullopt;
        const auto eye = camera_eye_translation(index, camera, time);
        // Without a camera in the index the place is treated as an ordinary one and the walk
        // continues.
        return eye ? std::optional<matrix_t>(*eye * below) : std::nullopt;
    };
    matrix_t world = node.get_local_matrix(time);
    if (const auto placed = centred(node, world))
        return *placed;
    path_t p = node.get_path();
    while (!p.empty()) {
        p.pop_back();
        if (const auto ancestor = index.find(p)) {
            // Ancestors multiply on the left, so for path {a,b} the result is L({}) * L({a}) *
            // L({a,b}); a path missing from the index contributes nothing.
            world = ancestor->get_local_matrix(time) * world;
            if (const auto placed = centred(*ancestor, world))
                return *placed;
        }
    }
    return world;
}

path_node_t::path_node_t(std::weak_ptr<detail::graph_core_t> graph, path_t path, plexo::iptr<i_node_t> node, map_ptr node_params,
                         map_ptr transform_params, map_ptr material_params)
    : m_graph(std::move(graph)), m_path(std::move(path)), m_node(std::move(node))
{
    // A null local map becomes an interned empty one, so get_local_params and get_params never
    // return null; the effective maps are derived from the local ones just set.
    m_maps.local = node_params ? intern_map(node_params) : intern_map(any_map{});
    m_maps.params = effective_params(m_maps.local);
    m_maps.transform = intern_map(transform_params);
    m_maps.local_material = material_params ? intern_map(material_params) : intern_map(any_map{});
    m_maps.material = effective_material(m_maps.local_material);
    m_maps.material_node = material_node_for(m_maps.material);
}

map_ptr path_node_t::effective_params(const map_ptr& local) const
{
    const map_ptr own = m_node ? m_node->get_params() : nullptr;
    // With no parameters of its own the node contributes nothing and the local map is used as it
    // is; when only one side has values no merge is made.
    if (!own || own->get().empty())
        return local;
    if (local->get().empty())
        return intern_map(own);
    return intern_map(merge(own->get(), local->get()));
}

map_ptr path_node_t::effective_material(const map_ptr& local) const
{
    const auto instance = plexo::iptr<i_geometry_instance_t>::query(m_node, iid_geometry_instance);
    const map_ptr own = instance ? instance->get_default_material() : nullptr;
    // Only a geometry instance supplies a default material; otherwise an empty local map yields
    // null, meaning no material.
    if (!own)
        return local->get().empty() ? nullptr : local;
    if (local->get().empty())
        return intern_map(own);
    return intern_map(merge(own->get(), local->get()));
}

bool path_node_t::is_geometry_group() const
{
    const auto t = transform_of(m_node);
    return t && t->is_geometry_group();
}

bool path_node_t::is_camera() const
{
    const auto t = transform_of(m_node);
    return t && t->is_camera_holder();
}

bool path_node_t::is_light() const
{
    const auto t = transform_of(m_node);
    return t && t->is_light_holder();
}

path_node_t::maps_t path_node_t::maps() const
{
    std::lock_guard lock(m_mutex);
    return m_maps;
}

matrix_t path_node_t::get_local_matrix(float time) const
{
    const map_ptr transform = get_transform_params();
    const matrix_t placement = transform ? transform_matrix(transform->get(), time) : matrix_t{};
    if (const auto t = transform_of(m_node))
        return placement * t->get_matrix();
    return placement;
}

matrix_t path_node_t::get_world_matrix() const
{
    const auto graph = m_graph.lock();
    // Outside a graph there is no evaluation time or index, so the local matrix at time 0 is
    // returned.
    const float time = graph ? graph->time() : 0.f;
    if (!graph)
        return get_local_matrix(time);
    return world_matrix(*this, *graph->index(), graph->camera_path(), time);
}

matrix_t path_node_t::get_parent_world_matrix(float time) const
{
    const auto graph = m_graph.lock();
    if (!graph)
        return {};
    const auto index = graph->index();
    // Path levels absent from the index are skipped, so the nearest present ancestor supplies the
    // matrix.
    for (path_t p = m_path; !p.empty();) {
        p.pop_back();
        if (const auto ancestor = index->find(p))
            return world_matrix(*ancestor, *index, graph->camera_path(), time);
    }
    return {};
}

bool path_node_t::is_animated() const
{
    if (const map_ptr t = get_transform_params(); t && map_is_animated(t->get()))
        return true;
    const auto graph = m_graph.lock();
    if (!graph)
        return false;
    const auto index = graph->index();
    const path_t camera = graph->camera_path();
    // A place centred on the camera moves whenever the camera does.
    if (is_centered_on_camera(*this, camera))
        return camera_is_animated(*index, camera);
    path_t p = m_path;
    while (!p.empty()) {
        p.pop_back();
        if (const auto ancestor = index->find(p)) {
            if (const map_ptr t = ancestor->get_transform_params(); t && map_is_animated(t->get()))
                return true;
            if (is_centered_on_camera(*ancestor, camera))
                return camera_is_animated(*index, camera);
        }
    }
    return false;
}

map_ptr path_node_t::get_params() const { return maps().params; }
map_ptr path_node_t::get_local_params() const { return maps().local; }
map_ptr path_node_t::get_transform_params() const { return maps().transform; }
map_ptr path_node_t::get_material() const { return maps().material; }
map_ptr path_node_t::get_local_material() const { return maps().local_material; }
plexo::iptr<i_node_t> path_node_t::get_material_node() const { return maps().material_node; }

void path_node_t::set_local_params(map_ptr params)
{
    // Effective parameters are computed before taking the lock and installed together with the
    // local map, so no reader sees one without the other.
    params = params ? intern_map(params) : intern_map(any_map{});
    auto effective = effective_params(params);
    {
        std::lock_guard lock(m_mutex);
        m_maps.local = std::move(params);
        m_maps.params = std::move(effective);
    }
    // The graph is told after the lock is released, so a callback that reads this path node's maps
    // does not block on m_mutex.
    if (const auto graph = m_graph.lock())
        graph->notify_params(*this);
}

void path_node_t::set_transform_params(map_ptr params)
{
    // Unlike the other setters, a null map is not replaced by an empty one, so a place may have no
    // transform parameters.
    params = intern_map(params);
    {
        std::lock_guard lock(m_mutex);
        m_maps.transform = std::move(params);
    }
    // A transform change is reported for this place's whole subtree, since every world matrix
    // below it changes.
    if (const auto graph = m_graph.lock())
        graph->notify_transform(*this);
}

void path_node_t::set_local_material(map_ptr params)
{
    params = params ? intern_map(params) : intern_map(any_map{});
    auto effective = effective_material(params);
    auto material_node = material_node_for(effective);
    {
        std::lock_guard lock(m_mutex);
        m_maps.local_material = std::move(params);
        m_maps.material = std::move(effective);
        m_maps.material_node = std::move(material_node);
    }
    if (const auto graph = m_graph.lock())
        graph->notify_params(*this);
}

bool path_node_t::in_graph() const
{
    const auto graph = m_graph.lock();
    // contains compares object identity, so a path node that was replaced at the same path reports
    // false.
    return graph && graph->contains(*this);
}

} // namespace scenix
