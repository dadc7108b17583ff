#pragma once

// One material of the open scene saved as a self-contained material file in a library
// folder: its texture files copied next to it (images embedded in an imported asset
// written out as JPEG files), its texture references pointed at those copies, and a
// rendered preview stored as its thumbnails.

#include "render_api/i_device.h"
#include "scenix/scenix.h"
#include "scenix/vec.h"

#include "plexo/any_map.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <set>

namespace app {

// Saves `material` (the scene's map is not changed) as "<stem>.lxm" in the existing
// `folder`, the stem coming from its `_name_` and free in that folder. Textures are
// resolved by `graph` for `node`; each texture file is copied once, as
// "<stem>-<key>.<ext>" (numbered when taken), where key is the entry the texture map sits
// under. A texture that cannot be reached, or whose copy fails (logged), keeps its names;
// one with `_data_` stays embedded. `progress` follows the preview render; a cancelled
// preview leaves the material's former thumbnails.
//
// Every file made is inserted into `written`. On an exception nothing of this save is
// left: the files it made are removed again (and leave `written`), and the material file
// is only ever renamed into place complete.
void save_material(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<vorta::i_device_t>& device,
                   const boost::filesystem::path& folder, const plexo::iptr<plexo::i_unknown_t>& node,
                   const plexo::any_map& material, const scenix::math::vec2i& thumbnail_size, int preview_quality,
                   int jpeg_quality, std::function<bool(float)> progress, std::set<boost::filesystem::path>& written);

} // namespace app
