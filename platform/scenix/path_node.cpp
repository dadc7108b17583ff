#include "scenix/path_node.h"

#include "graph_core.h"
#include "scenix/interning.h"
#include "scenix/params.h"

namespace scenix {

namespace {

plexo::iptr<i_transform_t> transform_of(const plexo::iptr<i_node_t>& node)
{
    return plexo::iptr<i_transform_t>::query(node, iid_transform);
}

plexo::iptr<i_node_t> material_node_for(const map_ptr& material) { return material ? create_material_node(material) : nullptr; }

matrix_t matrix_at(const any_map& m, float time)
{
    const auto it = m.find(params::_matrix_);
    if (it == m.end())
        return {};
    if (const auto* plain = boost::any_cast<matrix_t>(&it->second))
        return *plain;
    if (const auto* keys = boost::any_cast<keyframes_t<matrix_t>>(&it->second); keys && !keys->keys.empty())
        return keys->at(time);
    return {};
}

matrix_t local_matrix(const any_map& m, float time)
{
    const auto it = m.find(params::_xform_type_);
    const auto* type = it == m.end() ? nullptr : boost::any_cast<plexo::ustring>(&it->second);
    if (type && *type == params::_lookat_)
        return lookat_matrix(get(m, params::_eye_, time, math::vec3f{0.f, 0.f, 0.f}), get(m, params::_target_, time, math::vec3f{0.f, 0.f, -1.f}),
                             get(m, params::_up_, time, math::vec3f{0.f, 1.f, 0.f}));
    if (type && *type == params::_srt_)
        return srt_matrix(get(m, params::_scale_, time, math::vec3f{1.f, 1.f, 1.f}), get(m, params::_rotation_, time, math::vec3f{0.f, 0.f, 0.f}),
                          get(m, params::_translation_, time, math::vec3f{0.f, 0.f, 0.f}));
    return matrix_at(m, time);
}

bool map_is_animated(const any_map& m)
{
    for (const auto& entry : m)
        if (is_animated(m, entry.first))
            return true;
    return false;
}

} // namespace

path_node_t::path_node_t(std::weak_ptr<detail::graph_core_t> graph, path_t path, plexo::iptr<i_node_t> node, map_ptr node_params,
                         map_ptr transform_params, map_ptr material_params)
    : m_graph(std::move(graph)), m_path(std::move(path)), m_node(std::move(node))
{
    m_maps.node = node_params ? intern_map(node_params) : intern_map(any_map{});
    m_maps.transform = intern_map(transform_params);
    m_maps.material = intern_map(material_params);
    m_maps.material_node = material_node_for(m_maps.material);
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
    return transform ? local_matrix(transform->get(), time) : matrix_t{};
}

matrix_t path_node_t::get_world_matrix() const
{
    const auto graph = m_graph.lock();
    const float time = graph ? graph->time() : 0.f;
    matrix_t world = get_local_matrix(time);
    if (!graph)
        return world;
    const auto index = graph->index();
    path_t p = m_path;
    while (!p.empty()) {
        p.pop_back();
        if (const auto ancestor = index->find(p))
            world = ancestor->get_local_matrix(time) * world;
    }
    return world;
}

bool path_node_t::is_animated() const
{
    if (const map_ptr t = get_transform_params(); t && map_is_animated(t->get()))
        return true;
    const auto graph = m_graph.lock();
    if (!graph)
        return false;
    const auto index = graph->index();
    path_t p = m_path;
    while (!p.empty()) {
        p.pop_back();
        if (const auto ancestor = index->find(p))
            if (const map_ptr t = ancestor->get_transform_params(); t && map_is_animated(t->get()))
                return true;
    }
    return false;
}

map_ptr path_node_t::get_node_params() const { return maps().node; }
map_ptr path_node_t::get_transform_params() const { return maps().transform; }
map_ptr path_node_t::get_material_params() const { return maps().material; }
plexo::iptr<i_node_t> path_node_t::get_material() const { return maps().material_node; }

void path_node_t::set_node_params(map_ptr params)
{
    params = params ? intern_map(params) : intern_map(any_map{});
    {
        std::lock_guard lock(m_mutex);
        m_maps.node = std::move(params);
    }
    if (const auto graph = m_graph.lock())
        graph->notify_params(*this);
}

void path_node_t::set_transform_params(map_ptr params)
{
    params = intern_map(params);
    {
        std::lock_guard lock(m_mutex);
        m_maps.transform = std::move(params);
    }
    if (const auto graph = m_graph.lock())
        graph->notify_transform(*this);
}

void path_node_t::set_material_params(map_ptr params)
{
    params = intern_map(params);
    auto material_node = material_node_for(params);
    {
        std::lock_guard lock(m_mutex);
        m_maps.material_node = std::move(material_node);
        m_maps.material = std::move(params);
    }
    if (const auto graph = m_graph.lock())
        graph->notify_params(*this);
}

bool path_node_t::in_graph() const
{
    const auto graph = m_graph.lock();
    return graph && graph->contains(*this);
}

} // namespace scenix
