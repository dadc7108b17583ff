/*
 * Turns an 8-bit RGBA preview into a material's thumbnails. The pixels are split row by row into a
 * packed RGB buffer and a separate one-byte alpha buffer, and each buffer is JPEG-compressed and
 * stored in the material map.
 */
#include "app/core/render/preview_thumbnails.h"

#include "scenix/jpeg.h"
#include "scenix/params.h"

#include <cstdint>
#include <vector>

namespace app {

void set_preview_thumbnails(const gilext::any_image_t& preview, int jpeg_quality, plexo::any_map& material, bool with_alpha)
{
    const auto pixels = boost::gil::const_view(boost::variant2::get<gilext::rgba8_image_t>(preview));
    const int width = int(pixels.width()), height = int(pixels.height());
    // The products are taken in size_t so that a large width × height cannot overflow int before
    // the buffers are sized.
    std::vector<std::uint8_t> colour(std::size_t(width) * std::size_t(height) * 3);
    std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height));
    // One running index across all rows keeps both buffers tightly packed, with no row padding:
    // pixel (x, y) lands at y × width + x, which is the layout jpeg_compress is given with `size`.
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (auto px_it = pixels.row_begin(y); px_it != pixels.row_end(y); ++px_it) {
            const auto& px = *px_it;
            colour[3 * i + 0] = boost::gil::at_c<0>(px);
            colour[3 * i + 1] = boost::gil::at_c<1>(px);
            colour[3 * i + 2] = boost::gil::at_c<2>(px);
            alpha[i] = boost::gil::at_c<3>(px);
            ++i;
        }
    const scenix::math::vec2i size(width, height);
    // The 3 is the channel count of the colour buffer; the alpha call below passes 1.
    material[scenix::params::_thumbnail_] = scenix::jpeg_compress(size, 3, colour.data(), jpeg_quality);
    // With `with_alpha` false, any `_thumbnail_alpha_` entry already in the map is left as it is.
    if (with_alpha)
        material[scenix::params::_thumbnail_alpha_] = scenix::jpeg_compress(size, 1, alpha.data(), jpeg_quality);
}

} // namespace app
