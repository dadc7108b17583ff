#pragma once

// The outliner: the scene graph as a tree; hidden until the main window shows it.

#include <wx/frame.h>

namespace app {

class app_manager_t;

class Outliner : public wxFrame {
public:
    Outliner(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
       const wxSize& size, long style);

    app_manager_t* const application;

private:
    // The window lives as long as the main window; closing it only hides it.
    void OnClose(wxCloseEvent& event);
};

} // namespace app
