/*
 * Derives extra maps from a decoded image: an 8-bit RGB normal map computed in parallel from its
 * pixels, and an 8-bit gray copy of its fourth channel. Each result is a newly allocated image of
 * the source's size, returned through a shared pointer.
 */
#include "app/core/materials/image_material_maps.h"

#include "imaging/normal_map.h"
#include "imaging/parallel_copy.h"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace app {

namespace gil = boost::gil;

boost::shared_ptr<gilext::any_image_t> make_height_normal_map(const gilext::any_image_t& image)
{
    const auto size = image.dimensions();
    auto normals = boost::make_shared<gilext::any_image_t>(gilext::make_any_image(gilext::rgb8_index, size.x, size.y));
    gilext::parallel_make_normal_map(gil::const_view(image), gil::view(*normals));
    return normals;
}

bool has_fourth_channel(const gilext::any_image_t& image)
{
    switch (image.index()) {
    case gilext::rgbe8_index:
    case gilext::rgba8_index:
    case gilext::rgba16_index:
    case gilext::rgba16f_index:
    case gilext::rgba32f_index:
        return true;
    default:
        return false;
    }
}

boost::shared_ptr<gilext::any_image_t> make_fourth_channel_mask(const gilext::any_image_t& image)
{
    // Throws std::invalid_argument for any layout outside the five listed in has_fourth_channel,
    // before anything is allocated.
    if (!has_fourth_channel(image))
        throw std::invalid_argument("the image has no fourth channel");
    const auto size = image.dimensions();
    auto mask = boost::make_shared<gilext::any_image_t>(gilext::make_any_image(gilext::gray8_index, size.x, size.y));
    // Index 3 selects the fourth channel alone; converting that view to gray8 brings any channel
    // depth down to bytes during the parallel copy.
    gilext::v_parallel_copy_pixels(gilext::color_converted_view<gilext::gray8_pixel_t>(gilext::nth_channel_view(gil::const_view(image), 3)),
                                   gil::view(*mask));
    return mask;
}

} // namespace app
