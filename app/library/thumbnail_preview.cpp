#include "app/library/thumbnail_preview.h"

#include "app/library/image_thumbnail_item.h"
#include "app/ui/icon_bitmap.h"

#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>

namespace app {

ThumbnailPreview::ThumbnailPreview(wxWindow* parent, app_manager_t* app, ThumbnailCtrl* ctrl,
                                   std::shared_ptr<preview_host_t> host)
    : PopupPreview(parent, app, std::move(host)), m_ctrl(ctrl)
{
}

void ThumbnailPreview::set_item(ImageThumbnailItem* item)
{
    if (item == m_item)
        return;
    m_item = item;
    if (!item)
        return;
    // An unreadable thumbnail keeps the previous picture, silently.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(item->thumbnail_path(), wxBITMAP_TYPE_ANY) || !image.IsOk())
        return;
    wxImage alpha;
    if (wxFileExists(item->alpha_path()))
        alpha.LoadFile(item->alpha_path(), wxBITMAP_TYPE_ANY);
    // The coverage is copied pixel by pixel: one of another size does not belong to it.
    if (alpha.IsOk() && alpha.GetSize() != image.GetSize())
        alpha = wxImage();

    const double dpi = m_host->dpi_scale_factor();
    if (image.GetWidth() == image.GetHeight() && icon_file_scale(dpi) == 1) {
        image.Rescale(256, 256, wxIMAGE_QUALITY_HIGH);
        if (alpha.IsOk())
            alpha.Rescale(256, 256, wxIMAGE_QUALITY_HIGH);
    }
    if (alpha.IsOk()) {
        image.SetAlpha();
        unsigned char* coverage = image.GetAlpha();
        const unsigned char* grey = alpha.GetData();
        const long pixels = long(image.GetWidth()) * image.GetHeight();
        for (long i = 0; i < pixels; ++i)
            coverage[i] = grey[3 * i];
    }
    m_picture = wxBitmap(image);
    m_picture.SetScaleFactor(dpi);

    wxFileName::SplitPath(item->thumbnail_path(), nullptr, &m_caption, nullptr);
    wxClientDC dc(this);
    const int text_width = dc.GetTextExtent(m_caption).GetWidth();
    fit_to_picture(int(1.3 * text_width));
}

} // namespace app
