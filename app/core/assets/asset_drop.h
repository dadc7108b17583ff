#pragma once

// A library asset made ready to enter a scene: one new path node under the root with a
// fresh key ("i", "i1", …) and a display name from the file's stem, the asset's content
// re-created below it (its cameras and the nodes that ask to be skipped stay out), and the
// asset's box in its own coordinates. Nothing is added to the graph yet.

#include "scenix/asset_manager.h"
#include "scenix/matrix.h"
#include "scenix/scenix.h"

#include <boost/filesystem/path.hpp>

namespace app {

struct asset_drop_t {
    scenix::path_node_ptr instance; // the asset's new place; transform parameters empty
    scenix::path_node_set_t nodes;  // the instance and everything re-created below it
    scenix::box_t box;              // empty for an asset without visible geometry
};

// False, `out` unchanged, when the asset manager cannot load the file.
bool make_asset_drop(const plexo::iptr<scenix::i_scenix_t>& graph, const plexo::iptr<scenix::i_asset_manager_t>& assets,
                     const boost::filesystem::path& file, asset_drop_t& out);

} // namespace app
