/*
 * Builds the Editor frame: a vertical sizer holding one notebook, filled with one page per entry
 * of tabs() in that order, each tab shown only by a recoloured 16 x 16 icon and a translated
 * tooltip. The pages vector keeps that creation order, so index 3 is the page try_modify_camera
 * asks. update_controls raises updating while pages refresh, and OnPageChanging vetoes tab
 * switches meanwhile. A close of the frame is not carried out here but queued to the main window
 * as a vetoable request.
 */
#include "app/editor/editor.h"

#include "app/core/application/app_manager.h"
#include "app/editor/editor_host.h"
#include "app/editor/bkg_editor_page.h"
#include "app/editor/cam_editor_page.h"
#include "app/editor/editor_page.h"
#include "app/editor/env_editor_page.h"
#include "app/editor/fog_page.h"
#include "app/editor/mat_editor_page.h"
#include "app/editor/render_settings_page.h"
#include "app/ui/icon_bitmap.h"
#include "app/ui/ui_style.h"

#include <wx/intl.h>
#include <wx/sizer.h>

namespace app {

const std::vector<Editor::tab_t>& Editor::tabs()
{
    // A function-local static built once on first call; wxTRANSLATE only marks the tooltips, which
    // are translated when the tabs are made.
    static const std::vector<tab_t> table{
        {"LibraryMaterials", wxTRANSLATE("Material")},
        {"LibraryEnvironments", wxTRANSLATE("Environment")},
        {"LibraryBackgrounds", wxTRANSLATE("Background")},
        {"EditorCamera", wxTRANSLATE("Camera")},
        {"EditorScene", wxTRANSLATE("Scene")},
        {"EditorRenderer", wxTRANSLATE("Renderer")},
    };
    return table;
}

Editor::Editor(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position,
               const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style, "frame"), app(app)
{
    // Icons take the host's colour when a host is found up the parent chain; otherwise a style
    // derived from this frame supplies it.
    editor_host_t* const host = find_editor_host(parent);
    const wxColour icon_colour = (host ? host->editor_style() : derive_ui_style(this)).icon_colour;

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    sizer->Add(notebook, 1, wxEXPAND, 0);

    // The switch maps tab index to page class and must stay in step with tabs(): entry 3 must be
    // the camera page for try_modify_camera, and any index past 4 falls to the renderer page.
    for (std::size_t i = 0; i < tabs().size(); ++i) {
        EditorPage* page = nullptr;
        switch (i) {
        case 0: page = new MatEditorPage(notebook, app); break;
        case 1: page = new EnvEditorPage(notebook, app); break;
        case 2: page = new BkgEditorPage(notebook, app); break;
        case 3: page = new CamEditorPage(notebook, app); break;
        case 4: page = new ScnEditorPage(notebook, app); break;
        default: page = new RndEditorPage(notebook, app); break;
        }
        pages.push_back(page);
        wxBitmap icon;
        load_icon_bitmap(this, icon, tabs()[i].icon, wxSize(16, 16), icon_colour);
        // Only the first page is added selected; ChangeSelection(0) below makes it current without
        // sending a page-changing event.
        notebook->AddPage(page, wxEmptyString, i == 0, icon);
        notebook->SetPageToolTip(i, wxGetTranslation(tabs()[i].tooltip));
    }
    notebook->ChangeSelection(0);
    Layout();

    // Bound after the pages are added, so no page-changing handler runs while the notebook is
    // filled.
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, &Editor::OnPageChanging, this);
    Bind(wxEVT_CLOSE_WINDOW, &Editor::OnClose, this);
}

void Editor::update_controls()
{
    // A scope guard: updating is cleared when the loop ends, even by an exception from a page, so
    // tab switching is not left vetoed.
    struct updating_t {
        bool& flag;
        explicit updating_t(bool& f) : flag(f) { flag = true; }
        ~updating_t() { flag = false; }
    } guard(updating);
    for (EditorPage* page : pages)
        page->update_controls();
}

void Editor::drop_gestures()
{
    for (EditorPage* page : pages)
        page->drop_gesture();
}

bool Editor::try_modify_camera(wxWindow* parent)
{
    // The camera page asks the questions, wherever the user dragged its tab.
    auto* camera_page = pages.size() > 3 ? dynamic_cast<CamEditorPage*>(pages[3]) : nullptr;
    // With no camera page (fewer than four pages, or index 3 not a CamEditorPage) the change is
    // allowed.
    return !camera_page || camera_page->check_camera_modifiable(parent);
}

void Editor::OnPageChanging(wxAuiNotebookEvent& event)
{
    if (updating)
        event.Veto();
    else
        event.Allow();
}

wxWindow* Editor::main_window()
{
    // A host among the parents is taken as the main window; otherwise the parent is used only when
    // the app has a main frame.
    if (auto* host = dynamic_cast<wxWindow*>(find_editor_host(GetParent())))
        return host;
    return app && app->main_frame ? GetParent() : nullptr;
}

// Closing the Editor is closing the program: the main window asks about unsaved changes
// and shuts down, or keeps everything open.
void Editor::OnClose(wxCloseEvent&)
{
    wxWindow* const main = main_window();
    // With no main window the close is ignored: the event is neither skipped nor acted on, so the
    // frame stays open.
    if (!main)
        return;
    // Queued rather than handled at once, so the main window decides after this handler returns;
    // SetCanVeto lets it refuse.
    auto* request = new wxCloseEvent(wxEVT_CLOSE_WINDOW, 0);
    request->SetCanVeto(true);
    request->SetEventObject(main);
    main->GetEventHandler()->QueueEvent(request);
}

} // namespace app
