/*
 * Implements a thumbnail item that builds its bitmap on demand from a thumbnail image and an
 * optional coverage image. The first channel of the coverage image becomes the alpha. Draw and
 * Prepare both go through load_picture, which does nothing once m_bitmap holds a bitmap. Prepare
 * with force clears it so that it loads again; a deferred item skips the load in Prepare and
 * leaves it to Draw.
 */
#include "app/library/image_thumbnail_item.h"

#include "app/wxThumbnailCtrl/wx_thumbnail_ctrl.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>

namespace app {

wxIMPLEMENT_CLASS(ImageThumbnailItem, wxImageThumbnailItem);

ImageThumbnailItem::ImageThumbnailItem(const wxString& file, const wxString& thumbnail, const wxString& alpha)
    : wxImageThumbnailItem(file), m_thumbnail(thumbnail), m_alpha(alpha)
{
}

bool ImageThumbnailItem::Draw(wxDC& dc, wxThumbnailCtrl* grid, const wxRect& image, int flags, int index)
{
    load_picture(grid);
    return wxImageThumbnailItem::Draw(dc, grid, image, flags, index);
}

bool ImageThumbnailItem::Prepare(wxThumbnailCtrl* grid, bool force)
{
    if (force)
        m_bitmap = wxNullBitmap;
    if (deferred)
        return true;
    return load_picture(grid);
}

bool ImageThumbnailItem::load_picture(wxThumbnailCtrl* grid)
{
    if (m_bitmap.IsOk())
        return true;
    if (!wxFileExists(m_thumbnail))
        return false;
    thumbnail_pair_t pair;
    // A missing coverage file is not an error; the picture is then shown without alpha.
    if (!pair.load(m_thumbnail, m_alpha))
        return false;

    const wxSize cell = grid->GetImageSize();
    const double sx = double(cell.x) / pair.picture.GetWidth();
    const double sy = double(cell.y) / pair.picture.GetHeight();
    // Images are only shrunk, never enlarged, by the smaller factor so the aspect is kept.
    // Example: 256x128 into a 128x128 cell gives sx 0.5, sy 1, s 0.5, so the result is 128x64.
    // Each side is at least 1 pixel.
    if (sx < 1 || sy < 1) {
        const double s = std::min(sx, sy);
        pair.rescale(std::max(1, int(pair.picture.GetWidth() * s)), std::max(1, int(pair.picture.GetHeight() * s)));
    }
    m_bitmap = pair.bitmap();
    // The grid's scale factor makes the bitmap draw at its logical size on high-density displays.
    m_bitmap.SetScaleFactor(grid->GetScaleFactor());
    return true;
}

bool thumbnail_pair_t::load(const wxString& thumbnail, const wxString& alpha)
{
    // A damaged file must not open a message box from inside a paint.
    wxLogNull quiet;
    if (!picture.LoadFile(thumbnail, wxBITMAP_TYPE_ANY) || !picture.IsOk())
        return false;
    if (wxFileExists(alpha))
        coverage.LoadFile(alpha, wxBITMAP_TYPE_ANY);
    // A coverage image whose size differs from the picture's is dropped, so no mismatched alpha is
    // applied.
    if (coverage.IsOk() && coverage.GetSize() != picture.GetSize())
        coverage = wxImage();
    return true;
}

void thumbnail_pair_t::rescale(int width, int height)
{
    picture.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    if (coverage.IsOk())
        coverage.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
}

wxBitmap thumbnail_pair_t::bitmap()
{
    if (coverage.IsOk()) {
        picture.SetAlpha();
        unsigned char* alpha = picture.GetAlpha();
        const unsigned char* grey = coverage.GetData();
        const long pixels = long(picture.GetWidth()) * picture.GetHeight();
        for (long i = 0; i < pixels; ++i)
            alpha[i] = grey[3 * i];
    }
    return wxBitmap(picture);
}

} // namespace app
