#include "textures/image_texture_impl.h"

// The image textures of the 16-bit layouts.

namespace VORTA_NS {

VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::gray16_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgb16_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgba16_pixel_t)

} // namespace VORTA_NS
