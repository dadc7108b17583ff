/*
 * Maps a pixel-type index to its short label, and builds a blank dynamic image of the pixel type
 * at that index.
 */
#include "imaging/pixel_types.h"

#include <stdexcept>

namespace gilext {

const char* pixel_type_name(int index) noexcept
{
    static constexpr const char* names[pixel_type_count] = {"gray8", "rgbe8", "rgb8", "rgba8", "gray16",
        "rgb16", "rgba16", "rgb16f", "rgba16f", "gray32f", "rgb32f", "rgba32f", "gray16f"};
    return index >= 0 && index < pixel_type_count ? names[index] : "unknown";
}

any_image_t make_any_image(int index, std::ptrdiff_t width, std::ptrdiff_t height)
{
    // The index is checked before dispatch because visit_pixel_type accepts only 0..12; an index
    // of 13 throws here.
    if (index < 0 || index >= pixel_type_count) throw std::out_of_range("pixel type index out of range");
    return visit_pixel_type(index, [&](auto t) {
        using P = typename decltype(t)::type;
        // Alignment 0 packs the rows.
        return any_image_t(image_of<P>(width, height, 0));
    });
}

} // namespace gilext
