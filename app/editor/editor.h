#pragma once

// The Editor: a side window beside the main window whose notebook holds the six editor
// pages (material, environment, background, camera, scene, renderer), each tab shown by
// an icon and a tooltip only. The main window asks it to refresh every page after
// commands and whether the current camera may be changed.

#include <wx/aui/auibook.h>
#include <wx/frame.h>

#include <vector>

namespace app {

class app_manager_t;
class EditorPage;

class Editor : public wxFrame {
public:
    Editor(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position, const wxSize& size,
           long style);

    // Refreshes every page, in creation order; tabs cannot be switched meanwhile.
    void update_controls();
    // The document was replaced: every page drops a gesture still open on the old one.
    void drop_gestures();
    // Whether the current camera may be changed (moved by the viewport, framed). An imported
    // camera asks whether to duplicate it, a locked one whether to unlock it; either answer
    // refuses the change that asked.
    bool try_modify_camera(wxWindow* parent);

    struct tab_t {
        const char* icon;
        const char* tooltip;
    };
    // The six tabs in creation order.
    static const std::vector<tab_t>& tabs();

    app_manager_t* const app;
    wxAuiNotebook* notebook = nullptr;
    // Creation order, whatever order the user drags the tabs into.
    std::vector<EditorPage*> pages;

private:
    void OnPageChanging(wxAuiNotebookEvent& event);
    void OnClose(wxCloseEvent& event);
    // The window that decides about closing: the main window.
    wxWindow* main_window();

    bool updating = false;
};

} // namespace app
