// Power-of-two pyramids of the float pixel types.

#include "imaging/pyramid_impl.h"

namespace gilext {

GILEXT_INSTANTIATE_PYRAMID(gray32f_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgb32f_pixel_t)
GILEXT_INSTANTIATE_PYRAMID(rgba32f_pixel_t)

} // namespace gilext
