#pragma once

// Filling a tiled image from decoded 8-bit pixels (embedded JPEG data): the source is a
// linear view, rows top first; the copy runs in 16 x 16 blocks over the task scheduler.

#include "vorta_ns.h"

#include "imaging/tiled_image.h"

namespace VORTA_NS {

// Copies into a gray8 destination; any other alternative throws std::bad_cast and
// nothing is written. The views must have the same dimensions.
void copy_to_tiled_gray8(const gilext::gray8c_view_t& src, const gilext::any_tiled_image_view_t& dst);

// The same for rgb8 (alternative 2).
void copy_to_tiled_rgb8(const gilext::rgb8c_view_t& src, const gilext::any_tiled_image_view_t& dst);

} // namespace VORTA_NS
