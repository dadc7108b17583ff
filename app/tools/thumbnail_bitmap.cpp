/*
 * Turns an asset's information map into a thumbnail bitmap. make_thumbnail_bitmap takes the JPEG
 * blob, decodes it with scenix, converts it to an RGB wxImage through image_of, rescales it to the
 * requested size times the scale and tags the bitmap with that scale. The window overload takes
 * the scale from the window's DPI, and stored_asset_info supplies the map from the asset manager.
 * Failures give an empty bitmap or map instead of an exception.
 */
#include "app/tools/thumbnail_bitmap.h"

#include "app/core/application/app_manager.h"
#include "app/ui/icon_bitmap.h"

#include "scenix/jpeg.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace app {

namespace {

// The decoded pixels as an RGB image; grey expands to RGB.
wxImage image_of(const scenix::jpeg_image_t& jpeg)
{
    // Accepts only grey or RGB, with at least w × h × c bytes: a 64 × 48 grey image needs 3072.
    const int w = jpeg.size[0], h = jpeg.size[1], c = jpeg.channels;
    if (w <= 0 || h <= 0 || (c != 1 && c != 3) || jpeg.pixels.size() < std::size_t(w) * h * c)
        return wxImage();
    // The image is left uncleared because every byte is written below.
    wxImage image(w, h, false);
    unsigned char* rgb = image.GetData();
    const std::size_t pixels = std::size_t(w) * h;
    if (c == 3)
        std::copy_n(jpeg.pixels.data(), 3 * pixels, rgb);
    else
        for (std::size_t i = 0; i < pixels; ++i)
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = jpeg.pixels[i];
    return image;
}

} // namespace

void make_thumbnail_bitmap(wxBitmap& out, double scale, const plexo::any_map& info, const wxSize& size)
{
    // Resetting first makes every early return leave an invalid bitmap.
    out = wxBitmap();
    const auto it = info.find(scenix::params::_thumbnail_);
    // The pointer form of any_cast yields null when the value is not a blob_t.
    const auto* bytes = it == info.end() ? nullptr : boost::any_cast<scenix::blob_t>(&it->second);
    if (!bytes || bytes->empty())
        return;
    wxImage image;
    try {
        image = image_of(scenix::jpeg_decompress(*bytes));
    } catch (const std::exception&) {
        return; // a damaged thumbnail shows as none
    }
    if (!image.IsOk())
        return;
    // A 128 × 128 thumbnail at scale 2 becomes 256 × 256 pixels, and at 1.5 it becomes 192 × 192.
    const wxSize target(int(std::lround(size.x * scale)), int(std::lround(size.y * scale)));
    if (target.x <= 0 || target.y <= 0)
        return;
    if (image.GetSize() != target)
        image.Rescale(target.x, target.y, wxIMAGE_QUALITY_HIGH);
    out = wxBitmap(image);
    out.SetScaleFactor(scale);
}

void make_thumbnail_bitmap(wxBitmap& out, const wxWindow* window, const plexo::any_map& info, const wxSize& size)
{
    make_thumbnail_bitmap(out, double(icon_file_scale(dpi_scale_factor(window))), info, size);
}

plexo::any_map stored_asset_info(app_manager_t& app, const std::filesystem::path& file)
{
    // Without an asset manager there is nothing to read, so the map stays empty.
    if (!app.asset_manager)
        return {};
    try {
        return app.asset_manager->get_asset_params(file);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace app
