#include "textures/image_texture_impl.h"

// The image textures of the 8-bit layouts (rgbe8 among them).

namespace VORTA_NS {

VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::gray8_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgb8_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgba8_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgbe8_pixel_t)

} // namespace VORTA_NS
