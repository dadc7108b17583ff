// Copies into float luminance, from plain and from tiled views of any pixel type.

#include "imaging/parallel_copy.h"

namespace gilext {

void v_parallel_copy_pixels_to_gray32f(const any_image_const_view_t& src, const gray32f_view_t& dst)
{
    with_alternative(src, [&](auto, const auto& alt) {
        v_parallel_copy_pixels(gilext::color_converted_view<gray32f_pixel_t>(alt), dst);
    });
}

void v_parallel_copy_pixels(const any_color_converted_view<gray32f_pixel_t, any_tiled_image_view_t>& src,
    const gray32f_view_t& dst)
{
    with_alternative(src.source, [&](auto, const auto& alt) {
        v_parallel_copy_pixels(gilext::color_converted_view<gray32f_pixel_t>(alt), dst);
    });
}

} // namespace gilext
