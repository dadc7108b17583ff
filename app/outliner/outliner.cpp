#include "app/outliner/outliner.h"

namespace app {

Outliner::Outliner(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
       const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style), application(application)
{
    Bind(wxEVT_CLOSE_WINDOW, &Outliner::OnClose, this);
}

void Outliner::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

} // namespace app
