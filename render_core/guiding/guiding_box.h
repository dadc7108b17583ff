#pragma once

#include "vorta_ns.h"

#include "math/vec.h"

namespace VORTA_NS::path_guiding {

// An axis-aligned box of the guiding trees.
struct guiding_box_t {
    math::vec3f min, max;

    math::vec3f extent() const { return max - min; }
    math::vec3f clamp(const math::vec3f& p) const { return math::min(math::max(p, min), max); }
    // The box grown by `factor` about its centre (not made cubic).
    guiding_box_t grown(float factor) const
    {
        const math::vec3f centre = (min + max) * 0.5f;
        const math::vec3f half = extent() * (0.5f * factor);
        return {centre - half, centre + half};
    }
};

} // namespace VORTA_NS::path_guiding
