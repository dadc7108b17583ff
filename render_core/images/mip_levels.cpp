#include "images/mip_levels.h"

#include "imaging/parallel_tiled_copy.h"
#include "imaging/pyramid.h"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace VORTA_NS {

namespace {

// The pyramid builder works on linear images: the flipped source is copied into one, the
// pyramid built, and every level copied into a tiled image of its own.
template <typename P>
void build_levels(const gilext::tiled_image_of<P>& image, int boundary_x, int boundary_y, gilext::tiled_levels_t& levels)
{
    const auto flipped = boost::gil::flipped_up_down_view(boost::gil::const_view(image));
    std::vector<gilext::image_of<P>> pyramid;
    if (flipped.width() > 0 && flipped.height() > 0) {
        gilext::image_of<P> linear(flipped.width(), flipped.height(), 0);
        gilext::parallel_tiled_copy_pixels(flipped, boost::gil::view(linear));
        gilext::make_pyramid<P>(boost::gil::const_view(linear), boundary_x, boundary_y, pyramid);
    }
    gilext::tiled_levels_t chain(pyramid.size());
    for (std::size_t i = 0; i < pyramid.size(); ++i) {
        gilext::tiled_image_of<P> level(pyramid[i].dimensions(), 64);
        gilext::parallel_tiled_copy_pixels(boost::gil::const_view(pyramid[i]), boost::gil::view(level));
        chain[i] = boost::make_shared<gilext::any_tiled_image_t>(std::move(level));
    }
    levels.swap(chain);
}

} // namespace

void build_mip_levels(const boost::shared_ptr<gilext::any_tiled_image_t>& image, int boundary_x, int boundary_y,
    gilext::tiled_levels_t& levels)
{
    if (!image)
        throw std::invalid_argument("build_mip_levels: no image");
    gilext::with_alternative(*image, [&](auto, const auto& typed) {
        using pixel_t = typename std::remove_cvref_t<decltype(typed)>::value_type;
        build_levels<pixel_t>(typed, boundary_x, boundary_y, levels);
    });
}

} // namespace VORTA_NS
