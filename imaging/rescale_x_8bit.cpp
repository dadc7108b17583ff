// The four-tap resampler for the 8-bit pixel types.

#include "imaging/rescale_driver.h"

namespace gilext {

GILEXT_INSTANTIATE_RESCALE(gray8_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgbe8_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgb8_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgba8_pixel_t)

} // namespace gilext
