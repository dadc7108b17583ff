#pragma once

// The library window: the standard and user libraries' materials, environments, backgrounds and assets, beside the main window.

#include <wx/frame.h>

namespace app {

class app_manager_t;

class Library : public wxFrame {
public:
    Library(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
       const wxSize& size, long style);

    app_manager_t* const application;

private:
    // The window lives as long as the main window; closing it only hides it.
    void OnClose(wxCloseEvent& event);
};

} // namespace app
