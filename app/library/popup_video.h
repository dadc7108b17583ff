#pragma once

// A borderless popup that plays a short video file in a loop and closes itself (and is
// destroyed) when it loses activation. The creator centres it on its parent and shows it.
// A file that no media back end can play leaves the popup empty, without a message.

#include <wx/frame.h>

class wxMediaCtrl;

namespace app {

class PopupVideo : public wxFrame {
public:
    PopupVideo(wxWindow* parent, const wxString& file);

    // The player, or null when none could be made for the file.
    wxMediaCtrl* media_ctrl() const { return m_media; }

private:
    wxMediaCtrl* m_media = nullptr;
};

} // namespace app
