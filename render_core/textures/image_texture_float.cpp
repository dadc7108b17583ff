#include "textures/image_texture_impl.h"

// The image textures of the float layouts.

namespace VORTA_NS {

VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::gray32f_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgb32f_pixel_t)
VORTA_INSTANTIATE_IMAGE_TEXTURE(gilext::rgba32f_pixel_t)

} // namespace VORTA_NS
