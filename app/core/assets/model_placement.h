#pragma once

// A model file put into a document's scene graph as one asset under the root, named after
// the file (made unique among the root's children).

#include "scenix/import.h"
#include "scenix/scenix.h"

#include <boost/filesystem/path.hpp>

#include <string>

namespace app {

// Reads `file` (scenix::import_asset) and adds the asset's path nodes; false when the file
// cannot be imported or `progress` returned false (the reason went to standard output,
// hence to the log, and to `reason` when given). The reading can take long and be stopped
// only through `progress`: a caller on the GUI thread runs this on a progress dialog's job
// with its Cancel. The caller keeps the renderer locked around the call.
bool add_model_to_scene(const plexo::iptr<scenix::i_scenix_t>& graph, const boost::filesystem::path& file,
                        const scenix::import_progress_t& progress, std::string* reason = nullptr);

} // namespace app
