// The four-tap resampler for the 16-bit pixel types.

#include "imaging/rescale_driver.h"

namespace gilext {

GILEXT_INSTANTIATE_RESCALE(gray16_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgb16_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgba16_pixel_t)

} // namespace gilext
