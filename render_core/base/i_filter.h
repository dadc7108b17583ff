#pragma once

#include "vorta_ns.h"

#include "math/vec.h"
#include "plexo/unknown.h"

namespace VORTA_NS {

// A pixel filter over offsets from the pixel centre, in pixels.
struct i_filter_t : plexo::i_unknown_t {
    // The full side length of the filter's square support.
    virtual float get_radius() = 0;
    virtual float evaluate(const math::vec2f& offset) = 0;
};

} // namespace VORTA_NS
