#pragma once

// Asset thumbnails: a preview of an asset's own scene graph rendered with a private renderer
// (a camera fitted to the asset, a soft studio environment and a plain backdrop, added for
// the render and removed again), stored JPEG-compressed in the asset's information map.

#include "app/core/assets/override_list.h"

#include "imaging/pixel_types.h"
#include "render_api/i_device.h"
#include "scenix/asset_manager.h"
#include "scenix/scenix.h"

#include <boost/shared_ptr.hpp>

#include <functional>

namespace app {

// What the preview looks like: the environment colour (default (1, 1, 1), the light gets
// 0.7 times it) and the camera's initial eye (1, 1, 0.5), target (0, 0, 0) and up (0, 0, 1)
// before it is fitted to the asset's visible geometry.
struct asset_preview_view_t {
    optional_vec3f environment_colour, eye, target, up;
};

// Renders `graph` at `size` until `quality` samples per pixel into `output` (8-bit RGBA),
// on the calling thread. Progress sees 0 to 0.2 while the scene is prepared and 0.2 to 1
// over the passes; false during the passes ends the render with `output` left empty. The
// graph is left as it was found, also when something throws: the four preview path nodes
// go, and its parameter map and current camera path come back.
void render_asset_preview(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_device_t>& device,
                          const scenix::math::vec2i& size, int quality, const asset_preview_view_t& view,
                          const std::function<bool(float)>& progress, boost::shared_ptr<gilext::any_image_t>& output);

// The thumbnail function an asset save calls: renders the preview with 8 samples per pixel
// and sets `_thumbnail_` (JPEG of the RGB channels) and `_thumbnail_alpha_` (JPEG of the
// alpha channel, one channel) in the asset's map; nothing when the render was cancelled.
// `progress` is called from the calling thread and the render thread.
scenix::thumbnail_function_t make_thumbnail_function(plexo::iptr<vorta::i_device_t> device, const scenix::math::vec2i& size,
                                                     int jpeg_quality, const asset_preview_view_t& view,
                                                     std::function<bool(float)> progress);

} // namespace app
