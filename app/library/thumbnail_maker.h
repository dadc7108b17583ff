#pragma once

// The JPEG thumbnail of one library item, and its alpha thumbnail when the item stores one:
// a material file's stored thumbnail, or a rendered preview when it has none; an asset
// file's stored thumbnail; an image file reduced to at most the thumbnail width, tone
// mapped when it holds linear high-dynamic-range data.

#include "imaging/pixel_types.h"
#include "render_api/i_device.h"
#include "scenix/vec.h"

#include "plexo/any_map.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <functional>
#include <set>

namespace app {

struct thumbnail_settings_t {
    plexo::iptr<vorta::i_device_t> device;           // renders material previews
    std::set<boost::filesystem::path> base_folders;  // resolve the textures a material names
    boost::filesystem::path material_ext = ".lxm";   // "mat ext"
    boost::filesystem::path asset_ext = ".lxa";      // "ast ext"
    boost::filesystem::path thumb_ext = ".jpg";      // "thumb ext"
    scenix::math::vec2i size{512, 512};              // level choice; size of rendered previews
    int preview_passes = 12;
    int jpeg_quality = 90;
    // The parameter map of an asset file (the asset manager's); empty when it has none.
    std::function<plexo::any_map(const boost::filesystem::path&)> asset_params;
};

// Where the alpha thumbnail of thumbnail `thumbnail` lies: beside it, "_alpha" after the stem.
boost::filesystem::path alpha_thumbnail_path(const boost::filesystem::path& thumbnail, const boost::filesystem::path& thumb_ext);

// The picture of an image file: the first level of its power-of-two pyramid that is at most
// `max_width` wide, tone-mapped (95th-percentile luminance to 1, then the display gamma)
// when the file holds linear data. Empty for an image without pixels; read errors pass.
boost::shared_ptr<gilext::any_image_t> image_thumbnail(const boost::filesystem::path& item, int max_width);

// Writes the thumbnail files of `item` for thumbnail path `thumbnail` (its extension is
// replaced by thumb_ext). An image that cannot be read, a stored thumbnail that cannot be
// decoded and a preview that fails or is cancelled write nothing; a material or asset file
// that cannot be read and a write that fails throw. `progress` follows a preview render
// (0 to 1; false cancels) and is called from this thread and the render thread.
void make_thumbnail(const thumbnail_settings_t& settings, const boost::filesystem::path& item,
                    const boost::filesystem::path& thumbnail, std::function<bool(float)> progress);

} // namespace app
