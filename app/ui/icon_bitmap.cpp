/*
 * Loads single-colour icons for a display scale. load_icon_bitmap names the file and reads it
 * through load_bitmap_for_scale at a whole file scale of 1 or 2. It recolours the result with
 * tinted, or substitutes placeholder when reading fails, and stamps the display scale as the scale
 * factor. load_icon_bitmap_rescaled then resamples that result to an exact logical size. The
 * window overloads only derive the scale and use the default resource folders.
 */
#include "app/ui/icon_bitmap.h"

#include "app/core/text/resource_folders.h"
#include "app/ui/bitmap_for_scale.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

wxImage tinted(const wxBitmap& bitmap, const wxColour& colour)
{
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha())
        image.InitAlpha(); // a masked or opaque file: its mask becomes the alpha
    // wxImage keeps three bytes per pixel in its RGB data; alpha is held apart and stays as read.
    const int n = image.GetWidth() * image.GetHeight();
    unsigned char* rgb = image.GetData();
    for (int i = 0; i < n; ++i) {
        rgb[3 * i] = colour.Red();
        rgb[3 * i + 1] = colour.Green();
        rgb[3 * i + 2] = colour.Blue();
    }
    return image;
}

// A square outline with a cross in the asked colour: visibly not the intended icon, and
// still the size the layout expects.
wxImage placeholder(const wxSize& pixels, const wxColour& colour)
{
    wxImage image(pixels.x, pixels.y);
    image.SetRGB(wxRect(pixels), colour.Red(), colour.Green(), colour.Blue());
    image.InitAlpha();
    const int w = pixels.x, h = pixels.y;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // A pixel is on a diagonal when |x*h - y*w| is at most max(w, h), or the same with x
            // mirrored; for 16x16 this is |x - y| <= 1, a line three pixels wide.
            const bool diagonal = std::abs(x * h - y * w) <= std::max(w, h) ||
                                  std::abs((w - 1 - x) * h - y * w) <= std::max(w, h);
            image.SetAlpha(x, y, edge || diagonal ? 255 : 0);
        }
    return image;
}

wxSize times(const wxSize& size, double factor)
{
    return {int(std::lround(size.x * factor)), int(std::lround(size.y * factor))};
}

} // namespace

double dpi_scale_factor(const wxWindow* window)
{
    return window ? window->GetContentScaleFactor() : 1.0;
}

int icon_file_scale(double dpi_factor)
{
    // E.g. 1.25 reads the 1x file, while 1.5 and 3.0 read the 2x file.
    return dpi_factor < 1.5 ? 1 : 2;
}

wxString icon_file_name(const wxString& name, const wxSize& size)
{
    return "icons/" + name + wxString::Format("-%dx%d.png", size.x, size.y);
}

wxBitmap& load_icon_bitmap(double dpi_factor, wxBitmap& bitmap, const wxString& name, const wxSize& size,
                           const wxColour& colour, const std::vector<wxString>& resource_folders)
{
    const wxString file = icon_file_name(name, size);
    const int file_scale = icon_file_scale(dpi_factor);
    wxBitmap loaded;
    if (load_bitmap_for_scale(loaded, file, file_scale, resource_folders)) {
        bitmap = wxBitmap(tinted(loaded, colour));
        bitmap.SetScaleFactor(loaded.GetScaleFactor());
    } else {
        wxLogWarning("Cannot read the icon \"%s\"; a placeholder takes its place.", file);
        // The placeholder has the pixel size of the file that was asked for, e.g. 32x32 for a
        // 16x16 icon at file scale 2.
        bitmap = wxBitmap(placeholder(times(size, file_scale), colour));
    }
    // The display scale, not the file scale, is the final factor: a 32x32 file at display scale
    // 1.75 covers about 18 logical pixels, and load_icon_bitmap_rescaled resamples to an exact
    // size.
    bitmap.SetScaleFactor(dpi_factor);
    return bitmap;
}

wxBitmap& load_icon_bitmap(const wxWindow* window, wxBitmap& bitmap, const wxString& name, const wxSize& size,
                           const wxColour& colour)
{
    return load_icon_bitmap(dpi_scale_factor(window), bitmap, name, size, colour, resource_folders());
}

wxBitmap& load_icon_bitmap_rescaled(double dpi_factor, wxBitmap& bitmap, const wxString& name, const wxSize& size,
                                    const wxColour& colour, const wxSize& wanted,
                                    const std::vector<wxString>& resource_folders)
{
    load_icon_bitmap(dpi_factor, bitmap, name, size, colour, resource_folders);
    const wxSize pixels = times(wanted, dpi_factor);
    // Example: wanted 20x20 at scale 1.5 needs 30x30 pixels; a wanted size with a zero or negative
    // side keeps the loaded bitmap.
    if (bitmap.GetSize() != pixels && pixels.x > 0 && pixels.y > 0) {
        wxImage image = bitmap.ConvertToImage();
        image.Rescale(pixels.x, pixels.y, wxIMAGE_QUALITY_HIGH);
        bitmap = wxBitmap(image);
    }
    bitmap.SetScaleFactor(dpi_factor);
    return bitmap;
}

wxBitmap& load_icon_bitmap_rescaled(const wxWindow* window, wxBitmap& bitmap, const wxString& name,
                                    const wxSize& size, const wxColour& colour, const wxSize& wanted)
{
    return load_icon_bitmap_rescaled(dpi_scale_factor(window), bitmap, name, size, colour, wanted,
                                     resource_folders());
}

} // namespace app
