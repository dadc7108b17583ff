// The four-tap resampler for the half pixel types.

#include "imaging/rescale_driver.h"

namespace gilext {

GILEXT_INSTANTIATE_RESCALE(rgb16f_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgba16f_pixel_t)
GILEXT_INSTANTIATE_RESCALE(gray16f_pixel_t)

} // namespace gilext
