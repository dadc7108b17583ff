// Power-of-two pyramids of the 8-bit pixel types.

#include "imaging/pyramid_impl.h"

namespace gilext {

GILEXT_INSTANTIATE_PYRAMID(gray8_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgbe8_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgb8_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgba8_pixel_t)

} // namespace gilext
