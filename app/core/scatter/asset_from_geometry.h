#pragma once

// A private scene graph that holds copies of selected meshes as one asset: the surfaces
// the scatter and hair tools work on, kept apart from the document so that nothing they
// read changes while they run and nothing of it is saved.

#include "scenix/path_node.h"
#include "scenix/scenix.h"

#include <cstdint>

namespace app {

// `graph` := a new graph with an environment light and one asset "Asset" whose transform
// sits at the centre C of the given instances' box (visibility ignored). Every given
// geometry instance of a mesh gets a transform "xfm<k>" under the asset that keeps its
// world scale and rotation and its translation relative to C, with an "inst" of a copy
// of the mesh below it (a mesh shared by several instances is copied once); anything else
// is skipped. `count` := the number of instances copied (0: no usable surface).
void make_asset_from_geometry(plexo::iptr<scenix::i_scenix_t>& graph, const scenix::path_node_set_t& nodes, std::uint64_t& count);

} // namespace app
