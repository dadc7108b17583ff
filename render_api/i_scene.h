#pragma once

// The public face of a render scene: the program holds it and hands it back to the
// device when it makes a renderer, and reads through it the images the scene renders.

#include "imaging/tiled_image.h"
#include "plexo/any_map.h"
#include "plexo/unknown.h"

namespace scenix {
struct i_scenix_t;
}

namespace vorta {

struct i_scene_t : plexo::i_unknown_t {
    // The scene graph the scene mirrors.
    virtual const plexo::iptr<scenix::i_scenix_t>& get_scene_graph() const = 0;
    // The mip levels (largest first) of the image that an image parameter map names, as
    // the renderer samples them, loading and caching the image when the scene has not
    // yet; `node` is the scene-graph node the map belongs to (for an asset's embedded
    // images). Empty when the image cannot be made. Safe to call while the scene updates.
    virtual gilext::tiled_levels_t get_image_levels(const plexo::any_map& params,
                                                    const plexo::iptr<plexo::i_unknown_t>& node) = 0;
};

} // namespace vorta
