#pragma once

// The render core's image: one loaded picture as its mip chain, shared by every texture
// made from it, with two importance-sampling distributions over its pixels built on first
// request.

#include "vorta_ns.h"

#include "imaging/tiled_image.h"
#include "plexo/unknown.h"

#include <cstdint>
#include <memory>

namespace VORTA_NS {

class regular_distribution_2d;

struct i_image_t : plexo::i_unknown_t {
    // The mip chain, level 0 the largest (never changes).
    virtual const gilext::tiled_levels_t& get_levels() const = 0;
    // Luminance distribution over the first level whose longer side is at most 512 pixels;
    // empty when there is no such level or it has no pixels.
    virtual const std::shared_ptr<regular_distribution_2d>& get_distribution() = 0;
    // Luminance times the sine of the row's polar angle over level 0 (a latitude-longitude
    // picture of the sphere); empty when level 0 has no pixels.
    virtual const std::shared_ptr<regular_distribution_2d>& get_latlong_distribution() = 0;
    // Bytes held: the levels' pixels (logical size) and one row table per built distribution.
    virtual std::int64_t get_memory_size() const = 0;
};

} // namespace VORTA_NS
