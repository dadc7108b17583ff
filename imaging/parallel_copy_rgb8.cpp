// Copies of step views of any pixel type into 8-bit RGB.

#include "imaging/parallel_copy.h"

namespace gilext {

void v_parallel_copy_pixels_to_rgb8(const any_step_const_view_t& src, const rgb8_view_t& dst)
{
    with_alternative(src, [&](auto, const auto& alt) {
        v_parallel_copy_pixels(gilext::color_converted_view<rgb8_pixel_t>(alt), dst);
    });
}

} // namespace gilext
