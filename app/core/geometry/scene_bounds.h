#pragma once

// World boxes of the visible geometry of a scene graph: what zoom extents, asset
// placement and thumbnails frame. A box is scenix::box_t (minimum and maximum corner in
// four lanes each); the empty box has +infinity in every lane of the minimum and
// -infinity in every lane of the maximum.

#include "scenix/matrix.h"
#include "scenix/path_index.h"
#include "scenix/path_node.h"

namespace app {

// The box of the eight corners of `box` mapped by `world` (x·column 0 + y·column 1 +
// z·column 2 + column 3, all four lanes).
scenix::box_t transformed_bounds(const scenix::matrix_t& world, const scenix::box_t& box) noexcept;

// The world box of the geometry instances among `nodes` (a graph's path-node index or a
// snapshot of it) that count: visible and active unless `ignore_visibility`, and whose
// geometry's `_geometry_mask_` (all bits when absent) shares a bit with `geometry_mask`.
// Instances of empty geometry add nothing. `out` is replaced.
void compute_bounds_of_children(const scenix::path_index_t& nodes, bool ignore_visibility, int geometry_mask, scenix::box_t& out);
// The same over a set of path nodes.
void compute_bounds_of_nodes(const scenix::path_node_set_t& nodes, bool ignore_visibility, int geometry_mask, scenix::box_t& out);

} // namespace app
