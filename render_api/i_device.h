#pragma once

// The render device: the first object of a render-core build and the factory of its
// scenes and renderers.

#include "render_api/i_renderer.h"
#include "render_api/i_scene.h"

#include "scenix/scenix.h"

#include "plexo/any_map.h"
#include "plexo/unknown.h"

namespace vorta {

struct i_device_t : plexo::i_unknown_t {
    // A render scene that mirrors `graph`; empty when none can be made.
    virtual plexo::iptr<i_scene_t> create_scene(const plexo::iptr<scenix::i_scenix_t>& graph) = 0;
    // A renderer over `scene`; the renderer type in `params` picks the integrator.
    // Throws plexo::key_not_found, boost::bad_any_cast or "Unknown renderer type".
    virtual plexo::iptr<i_renderer_t> create_renderer(const plexo::any_map& params,
                                                      const plexo::iptr<i_scene_t>& scene) = 0;
    // The first error recorded since the last take; 0 when none. Clears it.
    virtual int take_error() = 0;
};

} // namespace vorta
