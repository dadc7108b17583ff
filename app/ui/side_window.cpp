/*
 * Keeps side windows alive across ordinary closes: a close that can be vetoed is vetoed and turned
 * into a hide, and only a close that cannot be vetoed destroys the window.
 */
#include "app/ui/side_window.h"

namespace app {

SideWindow::SideWindow(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style), application(application)
{
    Bind(wxEVT_CLOSE_WINDOW, &SideWindow::OnClose, this);
}

void SideWindow::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

} // namespace app
