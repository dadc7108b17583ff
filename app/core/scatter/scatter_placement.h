#pragma once

// Where one scatter instance goes: the asset placement rule (anchor of the scaled box,
// bias, +Z turned to a direction, random rotations about the local axes, a uniform random
// scale) with the scatter's own random offsets, all numbers drawn from the scatter's
// generator so that a seed gives the same scatter every time.

#include "plexo/any_map.h"

#include "scenix/vec.h"

#include <random>

namespace app {

// Draws 7 numbers (scale, offset x, y, z, rotation x, y, z) and fills `out` (cleared
// first) with `_xform_type_` `_srt_`, `_scale_`, `_rotation_` and `_translation_`.
// `box_min`, `box_max`: the asset's box; `point`, `normal`: the surface point in world space.
void compute_instance_placement(std::mt19937& generator, const scenix::math::vec3f& box_min, const scenix::math::vec3f& box_max,
                                const scenix::math::vec3f& point, const scenix::math::vec3f& normal, const plexo::any_map& entry,
                                plexo::any_map& out);

} // namespace app
