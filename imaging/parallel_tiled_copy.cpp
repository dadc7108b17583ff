/*
 * Routes the rgb8 preview copy of a dynamic tiled view to the typed blocked copy of its held pixel
 * type.
 */
#include "imaging/parallel_tiled_copy.h"

namespace gilext {

void parallel_tiled_copy_pixels(const any_color_converted_view<rgb8_pixel_t, any_tiled_image_view_t>& src,
    const rgb8_view_t& dst)
{
    with_alternative(src.source, [&](auto, const auto& alt) {
        parallel_tiled_copy_pixels(gilext::color_converted_view<rgb8_pixel_t>(alt), dst);
    });
}

} // namespace gilext
