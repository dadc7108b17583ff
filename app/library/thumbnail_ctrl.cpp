/*
 * Subclasses the thumbnail grid only to turn its item tooltip into a no-op.
 */
#include "app/library/thumbnail_ctrl.h"

namespace app {

ThumbnailCtrl::ThumbnailCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxThumbnailCtrl(parent, id, pos, size, style)
{
}

void ThumbnailCtrl::ShowItemTooltip(int) {}

} // namespace app
