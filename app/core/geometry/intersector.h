#pragma once

// Ray picking against a scene graph without the document's renderer: a private render
// scene and renderer of the graph that render nothing and answer ray queries only.

#include "render_api/hit.h"
#include "render_api/i_device.h"
#include "render_api/ray.h"

#include "scenix/scenix.h"

namespace app {

class intersector_t {
public:
    // Builds the render scene of `graph` and a paused renderer over it, then lets the
    // renderer prepare the scene once (without resuming it): a renderer that was never
    // unlocked has nothing to query. Edits of the graph made later are not seen: make a
    // new intersector for them. Throws what the device throws.
    intersector_t(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_device_t>& device);
    ~intersector_t();
    intersector_t(const intersector_t&) = delete;
    intersector_t& operator=(const intersector_t&) = delete;

    // The closest hit of `ray` into `hit` (t = +inf and no node on a miss); returns
    // hit.is_hit().
    bool intersect(const vorta::ray& ray, vorta::hit_t& hit);

private:
    plexo::iptr<scenix::i_scenix_t> m_graph;
    plexo::iptr<vorta::i_renderer_t> m_renderer;
};

} // namespace app
