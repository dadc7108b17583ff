/*
 * Copies decoded 8-bit pixels into a tiled image once the tiled variant is known to hold the
 * matching pixel type. The two public functions only choose that type for the shared template.
 */
#include "images/copy_to_tiled.h"

#include "imaging/parallel_tiled_copy.h"

#include <typeinfo>

namespace VORTA_NS {

namespace {

template <typename P, typename SrcView>
void copy_to_tiled(const SrcView& src, const gilext::any_tiled_image_view_t& dst)
{
    // The check runs before get, so a mismatch throws with nothing written.
    if (dst.index() != std::size_t(gilext::pixel_index_of<P>))
        throw std::bad_cast();
    gilext::parallel_tiled_copy_pixels(src, boost::variant2::get<gilext::tiled_view_of<P>>(dst));
}

} // namespace

void copy_to_tiled_gray8(const gilext::gray8c_view_t& src, const gilext::any_tiled_image_view_t& dst)
{
    copy_to_tiled<gilext::gray8_pixel_t>(src, dst);
}

void copy_to_tiled_rgb8(const gilext::rgb8c_view_t& src, const gilext::any_tiled_image_view_t& dst)
{
    copy_to_tiled<gilext::rgb8_pixel_t>(src, dst);
}

} // namespace VORTA_NS
