// Power-of-two pyramids of the half pixel types.

#include "imaging/pyramid_impl.h"

namespace gilext {

GILEXT_INSTANTIATE_PYRAMID(rgb16f_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgba16f_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(gray16f_pixel_t)

} // namespace gilext
