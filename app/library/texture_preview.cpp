/*
 * Asks the host for a texture's mip levels and picks the largest one within a limit set by display
 * density. That level is converted to an 8-bit RGB wxImage and handed to the base popup as a
 * scaled bitmap. The last params and node are kept so that repeated requests for the same texture
 * do nothing.
 */
#include "app/library/texture_preview.h"

#include "app/ui/icon_bitmap.h"

#include "imaging/parallel_tiled_copy.h"

#include "plexo/any_compare.h"

#include <wx/image.h>

namespace app {

namespace {

bool same_params(const plexo::any_map& a, const plexo::any_map& b)
{
    try {
        return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a);
    } catch (const std::exception&) {
        // A value the framework cannot order: read the image again.
        return false;
    }
}

// The first level (largest first) within limit × limit; the smallest when none is.
const gilext::any_tiled_image_t& pick_level(const gilext::tiled_levels_t& levels, int limit)
{
    for (const auto& level : levels) {
        const auto size = level->dimensions();
        // Levels of 1024, 512 and 256 with a limit of 256 give the third; with only 1024 and 512,
        // none fits and the last (512) is returned. The caller must pass a non-empty list.
        if (size.x <= limit && size.y <= limit)
            return *level;
    }
    return *levels.back();
}

wxImage to_image(const gilext::any_tiled_image_t& level)
{
    const auto size = level.dimensions();
    wxImage image(int(size.x), int(size.y), false);
    // wxImage data is packed RGB with three bytes per pixel and no row padding, so it is viewed in
    // place as rgb8 pixels with a stride of 3 × width.
    const auto destination = boost::gil::interleaved_view(size.x, size.y,
                                                          reinterpret_cast<gilext::rgb8_pixel_t*>(image.GetData()),
                                                          std::ptrdiff_t(3 * size.x));
    gilext::parallel_tiled_copy_pixels(
        gilext::color_converted_view<gilext::rgb8_pixel_t>(boost::gil::view(const_cast<gilext::any_tiled_image_t&>(level))),
        destination);
    return image;
}

} // namespace

TexturePreview::TexturePreview(wxWindow* parent, app_manager_t* app, std::shared_ptr<preview_host_t> host)
    : PopupPreview(parent, app, std::move(host))
{
}

bool TexturePreview::set_texture(const plexo::any_map& params, const plexo::iptr<plexo::i_unknown_t>& node)
{
    // The shortcut needs a picture already shown; the node is compared by pointer identity.
    if (m_picture.IsOk() && node.get() == m_node.get() && same_params(params, m_params))
        return true;
    const gilext::tiled_levels_t levels = m_host->image_levels(params, node);
    if (levels.empty())
        return false;
    m_params = params;
    m_node = node;
    const double dpi = m_host->dpi_scale_factor();
    const int limit = icon_file_scale(dpi) == 1 ? 256 : 512;
    m_picture = wxBitmap(to_image(pick_level(levels, limit)));
    // A 512-pixel level at scale factor 2 takes 256 window units.
    m_picture.SetScaleFactor(dpi);
    fit_to_picture();
    return true;
}

} // namespace app
