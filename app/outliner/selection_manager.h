#pragma once

// The selection manager: the document's stored selections; hidden until the main window shows it.

#include <wx/frame.h>

namespace app {

class app_manager_t;

class SelectionManager : public wxFrame {
public:
    SelectionManager(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
       const wxSize& size, long style);

    app_manager_t* const application;

private:
    // The window lives as long as the main window; closing it only hides it.
    void OnClose(wxCloseEvent& event);
};

} // namespace app
