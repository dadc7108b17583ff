#pragma once

// The pick result of a renderer's intersect query.

#include "render_api/math.h"

#include <cmath>
#include <limits>
#include <memory>

namespace scenix {
class path_node_t;
}

namespace vorta {

struct hit_t {
    math::vec<float, 3> position;                            // hit point
    math::vec<float, 3> normal;                              // surface normal at the hit
    float t = std::numeric_limits<float>::infinity();        // ray distance; +inf: nothing hit
    std::shared_ptr<scenix::path_node_t> node;               // scene-graph node of the object hit
    bool on_first_instance = false;                          // the ray left the scene (environment)

    // Only a finite distance is a hit: +inf means nothing was hit, and a NaN distance
    // from a degenerate ray names no point either.
    bool is_hit() const { return std::isfinite(t); }
};

} // namespace vorta
