#pragma once

// The small vector types of the public render-core interface. They cross file
// boundaries (property-map values, pick results, bounds) inside boost::any and in
// public records, so every file uses the scene-graph layer's very types.

#include "scenix/vec.h"

namespace vorta::math {

using scenix::math::vec;

// An axis-aligned box: minimum corner, maximum corner.
struct box {
    vec<float, 3> lower, upper;
};

} // namespace vorta::math
