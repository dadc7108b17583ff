// Power-of-two pyramids of the 16-bit pixel types.

#include "imaging/pyramid_impl.h"

namespace gilext {

GILEXT_INSTANTIATE_PYRAMID(gray16_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgb16_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgba16_pixel_t)

} // namespace gilext
