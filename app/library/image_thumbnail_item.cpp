#include "app/library/image_thumbnail_item.h"

#include "app/wxThumbnailCtrl/wx_thumbnail_ctrl.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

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
    // A damaged file must not open a message box from inside a paint.
    wxLogNull quiet;
    wxImage picture;
    if (!picture.LoadFile(m_thumbnail, wxBITMAP_TYPE_ANY) || !picture.IsOk())
        return false;
    wxImage alpha;
    if (wxFileExists(m_alpha))
        alpha.LoadFile(m_alpha, wxBITMAP_TYPE_ANY);
    // The coverage is copied pixel by pixel: one of another size does not belong to it.
    if (alpha.IsOk() && alpha.GetSize() != picture.GetSize())
        alpha = wxImage();

    const wxSize cell = grid->GetImageSize();
    const double sx = double(cell.x) / picture.GetWidth();
    const double sy = double(cell.y) / picture.GetHeight();
    if (sx < 1 || sy < 1) {
        const double s = std::min(sx, sy);
        const int w = std::max(1, int(picture.GetWidth() * s));
        const int h = std::max(1, int(picture.GetHeight() * s));
        picture.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
        if (alpha.IsOk())
            alpha.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
    }
    if (alpha.IsOk()) {
        picture.SetAlpha();
        unsigned char* coverage = picture.GetAlpha();
        const unsigned char* grey = alpha.GetData();
        const long pixels = long(picture.GetWidth()) * picture.GetHeight();
        for (long i = 0; i < pixels; ++i)
            coverage[i] = grey[3 * i];
    }
    m_bitmap = wxBitmap(picture);
    m_bitmap.SetScaleFactor(grid->GetScaleFactor());
    return true;
}

} // namespace app
