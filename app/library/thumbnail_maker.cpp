/*
 * Picks a thumbnail source by the item's extension. A material file gives its stored thumbnails,
 * or else a rendered preview; an asset file gives the thumbnails stored in settings.asset_params;
 * any other file is read as an image and reduced through a pyramid. Whatever pictures result are
 * written as JPEG at the target path, and the alpha picture goes to alpha_thumbnail_path. Decoding
 * and rendering exceptions turn into empty pictures, so only reading a material and writing a file
 * can throw from make_thumbnail.
 */
#include "app/library/thumbnail_maker.h"

#include "app/core/materials/material_preview.h"
#include "app/library/library_scan.h"
#include "app/library/material_file.h"

#include "imaging/image_io.h"
#include "imaging/pyramid.h"
#include "imaging/thumbnail.h"
#include "scenix/jpeg.h"
#include "scenix/params.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <ios>

namespace app {

namespace fs = boost::filesystem;
namespace p = scenix::params;

namespace {

// The 95th percentile of the luminance is brought to 1 before the display gamma.
constexpr float exposure_quantile = 0.95f;

struct pictures_t {
    boost::shared_ptr<gilext::any_image_t> picture;
    boost::shared_ptr<gilext::any_image_t> alpha;
    bool linear = false;
};

template <typename Image>
boost::shared_ptr<gilext::any_image_t> copy_pixels(const scenix::jpeg_image_t& decoded)
{
    Image image(decoded.size[0], decoded.size[1]);
    auto view = boost::gil::view(image);
    // The pixels are plain bytes in the JPEG's channel order; an empty picture has none to
    // copy (and no first pixel to address).
    if (view.size() > 0)
        std::memcpy(static_cast<void*>(&view(0, 0)), decoded.pixels.data(),
                    std::min(decoded.pixels.size(), view.size() * sizeof(view(0, 0))));
    return boost::make_shared<gilext::any_image_t>(std::move(image));
}

// A stored JPEG as a picture: RGB when it has three channels, grey when one.
boost::shared_ptr<gilext::any_image_t> decode(const plexo::any_map& params, const plexo::ustring& key)
{
    const auto it = params.find(key);
    if (it == params.end())
        return nullptr;
    // A value that is not a blob throws bad_any_cast, a std::exception that decode_stored catches.
    const auto decoded = scenix::jpeg_decompress(boost::any_cast<const scenix::blob_t&>(it->second));
    if (decoded.channels == 3)
        return copy_pixels<gilext::rgb8_image_t>(decoded);
    // Any channel count other than 3 is treated as grey.
    return copy_pixels<gilext::gray8_image_t>(decoded);
}

// The stored thumbnails; an error keeps what was decoded before it.
void decode_stored(const plexo::any_map& params, pictures_t& out)
{
    try {
        out.picture = decode(params, p::_thumbnail_);
        out.alpha = decode(params, p::_thumbnail_alpha_);
    } catch (const std::exception&) {
    }
}

pictures_t material_pictures(const thumbnail_settings_t& settings, const fs::path& item, std::function<bool(float)> progress)
{
    base_folder_set_t folders;
    for (const auto& folder : settings.base_folders)
        folders.insert(folder.string());
    plexo::any_map material;
    read_material(item.string(), folders, material);
    pictures_t out;
    // An empty map gives no pictures and no render.
    if (material.empty())
        return out;
    decode_stored(material, out);
    // A stored picture is used as is. Otherwise the render runs, while any alpha already decoded
    // is kept alongside the rendered picture.
    if (out.picture)
        return out;
    try {
        boost::shared_ptr<gilext::any_image_t> rendered;
        // A failed render is swallowed, and a render that leaves `rendered` null does the same;
        // with no picture, nothing is written for it.
        render_material_preview(settings.device, settings.base_folders, material, settings.size, settings.preview_passes,
                                std::move(progress), rendered);
        out.picture = rendered;
    } catch (const std::exception&) {
    }
    return out;
}

pictures_t asset_pictures(const thumbnail_settings_t& settings, const fs::path& item)
{
    pictures_t out;
    if (!settings.asset_params)
        return out;
    const plexo::any_map params = settings.asset_params(item);
    // An empty parameter map skips decoding and gives no pictures.
    if (!params.empty())
        decode_stored(params, out);
    return out;
}

} // namespace

fs::path alpha_thumbnail_path(const fs::path& thumbnail, const fs::path& thumb_ext)
{
    fs::path alpha = thumbnail;
    // "t/b.jpg" with ".jpg" becomes "t/b_alpha.jpg".
    alpha.replace_extension();
    alpha += "_alpha";
    alpha += thumb_ext;
    return alpha;
}

boost::shared_ptr<gilext::any_image_t> image_thumbnail(const fs::path& item, int max_width)
{
    boost::shared_ptr<gilext::any_image_t> image;
    float gamma = 1.0f;
    // read_image reports the file's gamma; a value left at 1 marks linear data below.
    gilext::read_image(item.string(), image, &gamma);
    std::vector<gilext::any_image_t> levels;
    gilext::make_pyramid_levels(boost::gil::view(*image), 1, 1, levels);
    // A 2000-wide image with max_width 512 has levels of width 2000, 1000 and 500, and 500 is
    // taken.
    const auto level = std::find_if(levels.begin(), levels.end(),
                                    [max_width](const gilext::any_image_t& l) { return int(l.width()) <= max_width; });
    if (level == levels.end())
        return nullptr;
    auto picture = boost::make_shared<gilext::any_image_t>(std::move(*level));
    if (gamma != 1.0f)
        return picture;
    const float exposure = gilext::thumbnail_auto_exposure(boost::gil::view(*picture), exposure_quantile);
    auto mapped = boost::make_shared<gilext::any_image_t>(gilext::rgb32f_image_t(picture->width(), picture->height()));
    gilext::thumbnail_tone_map(boost::gil::view(*picture), boost::gil::view(*mapped), exposure);
    return mapped;
}

void make_thumbnail(const thumbnail_settings_t& settings, const fs::path& item, const fs::path& thumbnail,
                    std::function<bool(float)> progress)
{
    const fs::path extension = lower_extension(item);
    pictures_t pictures;
    if (extension == settings.material_ext) {
        pictures = material_pictures(settings, item, std::move(progress));
    } else if (extension == settings.asset_ext) {
        pictures = asset_pictures(settings, item);
    } else {
        try {
            // Only stream failures are caught; any other exception from reading passes to the
            // caller.
            pictures.picture = image_thumbnail(item, settings.size[0]);
        } catch (const std::ios_base::failure&) {
            // An image the reader cannot take gets no thumbnail and stays stale.
        }
    }

    fs::path target = thumbnail;
    // "t/x.png" with thumb_ext ".jpg" becomes "t/x.jpg".
    target.replace_extension(settings.thumb_ext);
    if ((pictures.picture || pictures.alpha) && target.has_parent_path())
        fs::create_directories(target.parent_path());
    if (pictures.picture)
        gilext::write_image(target.string(), pictures.picture, settings.jpeg_quality);
    if (pictures.alpha)
        gilext::write_image(alpha_thumbnail_path(target, settings.thumb_ext).string(), pictures.alpha, settings.jpeg_quality);
}

} // namespace app
