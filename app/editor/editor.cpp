#include "app/editor/editor.h"

namespace app {

Editor::Editor(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
       const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style), application(application)
{
    Bind(wxEVT_CLOSE_WINDOW, &Editor::OnClose, this);
}

void Editor::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

} // namespace app
