#include "textures/image_texture_impl.h"

// The image textures of the half layouts.

namespace VORTA_NS {

VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::gray16f_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgb16f_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgba16f_pixel_t)

} // namespace VORTA_NS
