#include "app/library/popup_video.h"

#include "app/library/popup_preview.h"

#include <wx/log.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>

namespace app {

PopupVideo::PopupVideo(wxWindow* parent, const wxString& file)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, PopupPreview::popup_style)
{
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (!event.GetActive())
            Close(false);
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);

    // A video that cannot be played is no error worth a message box.
    wxLogNull quiet;
    auto* media = new wxMediaCtrl();
    if (media->Create(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(854, 480)), 0, wxString(),
                      wxDefaultValidator, "mediaCtrl") &&
        media->Load(file)) {
        m_media = media;
        sizer->Add(media, 1, wxEXPAND);
        // Loop: whenever the video stops, it starts again from the beginning.
        media->Bind(wxEVT_MEDIA_STOP, [media](wxMediaEvent&) {
            media->Seek(0, wxFromStart);
            media->Play();
        });
        media->Play();
    } else if (media->GetHandle()) {
        media->Destroy();
    } else {
        delete media;
    }
    Fit();
    Layout();
}

} // namespace app
