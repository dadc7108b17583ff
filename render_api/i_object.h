#pragma once

// Debug objects the renderer hands out by name (light BVH, path-guiding trees). Each
// answers iid_object with its primary interface in place of plexo::iid_unknown; their
// own operations come with the objects.

#include "plexo/unknown.h"
#include "render_api/aligned.h"
#include "render_api/math.h"

#include <vector>

namespace vorta {

struct i_object_t : plexo::i_unknown_t {
};

// Boxes of the light BVH for the viewport's debug view (minimum and maximum corners).
using box_list = std::vector<math::box, sys::aligned_allocator<math::box, 64>>;

struct i_light_bvh_t : i_object_t {
    virtual const box_list& get_boxes() const = 0;
};

// The path-guiding trees' debug interfaces (i_sd_tree_t, i_c_tree_t, i_d_tree_t) are in
// i_guiding_trees.h, which brings in the image types.

} // namespace vorta
