// The four-tap resampler for the float pixel types.

#include "imaging/rescale_driver.h"

namespace gilext {

GILEXT_INSTANTIATE_RESCALE(gray32f_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgb32f_pixel_t)
GILEXT_INSTANTIATE_RESCALE(rgba32f_pixel_t)

} // namespace gilext
