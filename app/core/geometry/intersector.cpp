#include "app/core/geometry/intersector.h"

#include "render_api/params.h"

#include "scenix/params.h"

namespace app {

intersector_t::intersector_t(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_device_t>& device)
    : m_graph(graph)
{
    const plexo::iptr<vorta::i_scene_t> scene = device->create_scene(graph);
    m_renderer = device->create_renderer({{scenix::params::_type_, vorta::params::_gi_renderer_}}, scene);
    // The unlock builds the render scene; without resume the renderer stays paused and
    // runs no pass.
    m_renderer->unlock({}, false);
}

intersector_t::~intersector_t()
{
    // The renderer joins its thread as it goes, before the graph it reads is released.
    m_renderer = {};
}

bool intersector_t::intersect(const vorta::ray& ray, vorta::hit_t& hit)
{
    m_renderer->intersect(ray, hit);
    return hit.is_hit();
}

} // namespace app
