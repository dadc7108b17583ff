#pragma once

// An image-based environment light from a panorama file: a transform "Environment
// Transform" at the top of the scene and under it a light "Environment" whose texture
// carries an intensity measured from the image's brightness. Nothing joins the graph: the
// caller adds both path nodes with one node command.

#include "imaging/tiled_image.h"
#include "render_api/i_scene.h"
#include "scenix/lookup.h"
#include "scenix/scenix.h"

#include <boost/filesystem/path.hpp>

namespace app {

// The intensity for an image's mip levels (largest first): the exposure factor of the first
// level whose larger side is at most 1024 pixels, at its 95th luminance percentile,
// clamped to [lower, upper]; 1.0 when there are no levels or none is small enough.
float environment_intensity(const gilext::tiled_levels_t& levels, float lower, float upper);

// (transform, light) for `image` (kept as given in the texture, as UTF-8), measured through
// the render scene's image cache. An image the scene cannot read gives intensity 1.0.
scenix::path_node_pair_t environment_from_image(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_scene_t>& scene,
                                                const boost::filesystem::path& image, float lower, float upper);

} // namespace app
