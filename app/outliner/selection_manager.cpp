#include "app/outliner/selection_manager.h"

namespace app {

SelectionManager::SelectionManager(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
       const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style), application(application)
{
    Bind(wxEVT_CLOSE_WINDOW, &SelectionManager::OnClose, this);
}

void SelectionManager::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

} // namespace app
