/*
 * Loads an item's thumbnail pair into the base popup's picture and takes the caption from the
 * thumbnail file's stem. It then sizes the popup to fit both the picture and the caption.
 */
#include "app/library/thumbnail_preview.h"

#include "app/library/image_thumbnail_item.h"
#include "app/ui/icon_bitmap.h"

#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/image.h>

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
    // m_item is set before loading, so a thumbnail that fails to load is not retried for the same
    // item.
    m_item = item;
    if (!item)
        return;
    // An unreadable thumbnail keeps the previous picture.
    thumbnail_pair_t pair;
    if (!pair.load(item->thumbnail_path(), item->alpha_path()))
        return;
    const double dpi = m_host->dpi_scale_factor();
    if (pair.picture.GetWidth() == pair.picture.GetHeight() && icon_file_scale(dpi) == 1)
        pair.rescale(256, 256);
    m_picture = pair.bitmap();
    m_picture.SetScaleFactor(dpi);

    wxFileName::SplitPath(item->thumbnail_path(), nullptr, &m_caption, nullptr);
    wxClientDC dc(this);
    const int text_width = dc.GetTextExtent(m_caption).GetWidth();
    // The minimum width is 1.3 times the caption width, which leaves space on both sides of the
    // centred text.
    fit_to_picture(int(1.3 * text_width));
}

void ThumbnailPreview::forget_item()
{
    m_item = nullptr;
    Hide();
}

} // namespace app
