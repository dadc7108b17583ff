#pragma once

// The thumbnail grid as the library pages use it: no tooltips, since the pages show a
// preview window for the item under the pointer instead.

#include "app/wxThumbnailCtrl/wx_thumbnail_ctrl.h"

namespace app {

class ThumbnailCtrl : public wxThumbnailCtrl {
public:
    ThumbnailCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    void ShowItemTooltip(int index) override;
};

} // namespace app
