/*
 * Explicitly instantiates new_env_texture, and with it env_texture_of, for eleven pixel layouts,
 * so that other files can call the factory through its template declaration.
 */
#include "textures/env_texture_impl.h"

// The environment textures of every layout that has one.

namespace VORTA_NS {

// Each line is an explicit instantiation definition. A layout left out has no new_env_texture<P>
// to link against.
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgb8_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgba8_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgb16_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgba16_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgbe8_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgb16f_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgba16f_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::gray16f_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::gray32f_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgb32f_pixel_t)
VORTA_INSTANTIATE_ENV_TEXTURE(gilext::rgba32f_pixel_t)

} // namespace VORTA_NS
