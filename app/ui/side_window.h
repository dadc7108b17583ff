#pragma once

// A window beside the main window (library, editor, outliner, selection manager). It lives
// as long as the main window: closing it only hides it, unless the close cannot be vetoed.

#include <wx/frame.h>

namespace app {

class app_manager_t;

class SideWindow : public wxFrame {
public:
    SideWindow(wxWindow* parent, app_manager_t* application, const wxString& title, const wxPoint& position,
               const wxSize& size, long style);

    app_manager_t* const application;

private:
    void OnClose(wxCloseEvent& event);
};

} // namespace app
