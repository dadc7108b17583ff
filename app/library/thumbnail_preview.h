#pragma once

// The hover popup of a library page: the item's thumbnail, made transparent by its alpha
// thumbnail, with the item's name over its top.

#include "app/library/popup_preview.h"

namespace app {

class ImageThumbnailItem;
class ThumbnailCtrl;

class ThumbnailPreview : public PopupPreview {
public:
    ThumbnailPreview(wxWindow* parent, app_manager_t* app, ThumbnailCtrl* ctrl,
                     std::shared_ptr<preview_host_t> host = nullptr);

    // Shows the item's thumbnail and name and sizes the popup to them. The item shown
    // already, or one whose thumbnail cannot be read, changes nothing.
    void set_item(ImageThumbnailItem* item);

    // The page replaced its items (they are freed): hides the popup and forgets the item
    // shown, so that the next item set is read afresh, even one made at a freed address.
    void forget_item();

    ThumbnailCtrl* thumbnail_ctrl() const { return m_ctrl; }

private:
    ThumbnailCtrl* m_ctrl;
    ImageThumbnailItem* m_item = nullptr;
};

} // namespace app
