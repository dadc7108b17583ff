/*
 * Reads an image file into a linear image, then copies it into tiles in parallel in whatever pixel
 * type the file gave. load_image hands out the image and the gamma only after both steps succeed.
 */
#include "images/load_image.h"

#include "imaging/image_io.h"
#include "imaging/parallel_tiled_copy.h"

#include <boost/make_shared.hpp>

namespace VORTA_NS {

gilext::any_tiled_image_t to_tiled_image(const gilext::any_image_const_view_t& src, std::size_t alignment)
{
    return gilext::with_alternative(src, [&](auto, const auto& typed) {
        using pixel_t = std::remove_cv_t<typename std::remove_cvref_t<decltype(typed)>::value_type>;
        gilext::tiled_image_of<pixel_t> tiled(typed.width(), typed.height(), alignment);
        gilext::parallel_tiled_copy_pixels(typed, boost::gil::view(tiled));
        return gilext::any_tiled_image_t(std::move(tiled));
    });
}

void load_image(const std::string& path, boost::shared_ptr<gilext::any_tiled_image_t>& image, float* gamma)
{
    gilext::any_image_t linear;
    // The caller's gamma is the reader's starting value. *gamma changes only once the tiled copy
    // has succeeded.
    float file_gamma = *gamma;
    gilext::read_any_image(path, linear, &file_gamma);
    image = boost::make_shared<gilext::any_tiled_image_t>(to_tiled_image(boost::gil::const_view(linear), 1));
    *gamma = file_gamma;
}

} // namespace VORTA_NS
