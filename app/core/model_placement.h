#pragma once

// A model file put into a document's scene graph as one asset under the root, named after
// the file (made unique among the root's children).

#include "scenix/scenix.h"

#include <boost/filesystem/path.hpp>

namespace app {

// Reads `file` (scenix::import_asset) and adds the asset's path nodes; false when the file
// cannot be imported (the reason went to standard output, hence to the log). The caller
// keeps the renderer locked around the call.
bool add_model_to_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const boost::filesystem::path& file);

} // namespace app
