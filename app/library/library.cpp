/*
 * Builds the library frame, a notebook with one page per kind, each page given a tab icon, a
 * translated tooltip and the shared open-hand and grab cursors. update_thumbnails scans on a
 * detached thread that shares scan_state's mutex and flag with the frame, then posts the job list
 * back to the GUI thread with CallAfter. runs is handed callbacks to test, pause and resume the
 * renderer, to make a list through run_thumbnail_list and to refresh the pages. Closing the frame
 * forwards a close to the main window, and only the main window's destruction sets the closing
 * flag.
 */
#include "app/library/library.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/library/library_listing.h"
#include "app/library/library_pages.h"
#include "app/ui/icon_bitmap.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/progress_job_runner.h"
#include "app/ui/ui_style.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace app {

namespace fs = boost::filesystem;

namespace {

// One notebook tab: the icon resource name and the untranslated tooltip text.
struct tab_t {
    const char* icon;
    const char* tooltip;
};

// Indexed like pages, so this order must stay in step with the switch in make_page.
const tab_t tabs[Library::page_count] = {
    {"LibraryMaterials", "Materials"},
    {"LibraryEnvironments", "Environments"},
    {"LibraryBackgrounds", "Backgrounds"},
    {"LibraryAssets", "Assets"},
};

LibraryPage* make_page(int index, wxWindow* parent, app_manager_t* app)
{
    // material_page casts pages[0] to MatLibraryPage, so index 0 must stay the material page; 3
    // and any other index give the asset page.
    switch (index) {
    case 0: return new MatLibraryPage(parent, app);
    case 1: return new EnvLibraryPage(parent, app);
    case 2: return new BkgLibraryPage(parent, app);
    default: return new AstLibraryPage(parent, app);
    }
}

} // namespace

wxString cursor_file_name(const wxString& name, int bitmap_scale)
{
    // For example ("Cursors/Grab", 2) gives "Cursors/Grab-48.png", and a scale of 1 or less gives
    // "Cursors/Grab-24.png".
    return name + (bitmap_scale > 1 ? "-48" : "-24") + ".png";
}

wxImage cursor_image(const wxString& file, double fx, double fy)
{
    wxImage image;
    // A missing file returns a not-ok image without trying a load, so the caller can fall back to
    // a stock cursor.
    if (!wxFileExists(file) || !image.LoadFile(file, wxBITMAP_TYPE_ANY))
        return wxImage();
    // The hot spot is kept inside the picture: on a 24-pixel picture fx 0.5 gives 12, and fx 1.0
    // gives 24, clamped to 23.
    const int x = std::clamp(int(image.GetWidth() * fx), 0, image.GetWidth() - 1);
    const int y = std::clamp(int(image.GetHeight() * fy), 0, image.GetHeight() - 1);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, y);
    return image;
}

// A missing renderer counts as paused, and the pause and resume callbacks then do nothing.
Library::Library(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position, const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style, "frame"), app(app),
      runs({[this] { return !this->app->renderer || this->app->renderer->is_paused(); },
            [this] {
                if (this->app->renderer)
                    this->app->renderer->pause();
            },
            [this] {
                if (this->app->renderer)
                    this->app->renderer->resume();
            },
            [this](const thumbnail_job_list_t& jobs) { run_thumbnail_list(jobs); }, [this] { refresh_pages(); }})
{
    // The runs callback calls through this member each time, so replacing it after construction
    // still takes effect.
    run_thumbnail_list = [this](const thumbnail_job_list_t& jobs) { run_with_dialog(jobs); };

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // The main window's style comes from the same system colours and font.
    const wxColour icon_colour = derive_ui_style(parent ? parent : this).icon_colour;
    notebook = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
    sizer->Add(notebook, 1, wxEXPAND, 0);
    for (int i = 0; i < page_count; ++i) {
        pages[std::size_t(i)] = make_page(i, notebook, app);
        wxBitmap icon;
        load_icon_bitmap(this, icon, tabs[i].icon, wxSize(16, 16), icon_colour);
        // Tabs show only their icon, with an empty caption; only the first page is selected as it
        // is added.
        notebook->AddPage(pages[std::size_t(i)], wxEmptyString, i == 0, icon);
        notebook->SetPageToolTip(size_t(i), wxGetTranslation(tabs[i].tooltip));
    }
    notebook->SetSelection(0);
    Layout();

    // Both cursors have their hot spot at the centre of the picture.
    open_hand_cursor = load_cursor("Cursors/OpenHand", 0.5, 0.5);
    grab_cursor = load_cursor("Cursors/Grab", 0.5, 0.5);
    // Every page gets the same two cursors; set_cursors also updates the grid's cursor at once.
    for (LibraryPage* page : pages)
        page->set_cursors(open_hand_cursor, grab_cursor);

    // OnClose neither skips nor destroys, so this frame outlives the close request.
    Bind(wxEVT_CLOSE_WINDOW, &Library::OnClose, this);
    // The scans end for good only when the main window really goes (a close the user
    // cancels in the save question leaves them running); that waits for a scan under way.
    if (parent)
        parent->Bind(wxEVT_DESTROY, &Library::OnMainDestroy, this);
}

Library::~Library()
{
    // Unbound first so that the main window's later destruction cannot call into this freed frame.
    if (wxWindow* parent = GetParent())
        parent->Unbind(wxEVT_DESTROY, &Library::OnMainDestroy, this);
    // A scan thread that has not yet taken the lock will then return without posting anything.
    stop_scans();
}

void Library::stop_scans()
{
    // Taking the lock waits for a scan under way, which holds it until its list is posted.
    std::lock_guard lock(scan_state->mutex);
    scan_state->closing = true;
}

bool Library::is_closing() const
{
    std::lock_guard lock(scan_state->mutex);
    return scan_state->closing;
}

wxCursor Library::load_cursor(const wxString& name, double fx, double fy) const
{
    // GTK enlarges a cursor made from a picture by the window's scale factor itself: the
    // 48-pixel picture would show 96 device pixels wide at twice the density. The 24-pixel
    // one, enlarged, shows at the size and hot spot the 48-pixel one stands for.
    const wxImage image = cursor_image(cursor_file_name(name, 1), fx, fy);
    if (!image.IsOk()) {
        log_library_report("Cannot read the cursor " + name.utf8_string());
        return wxCursor(wxCURSOR_HAND);
    }
    return wxCursor(image);
}

void Library::set_drag_handler(const LibraryPage::drag_handler_t& handler)
{
    for (LibraryPage* page : pages)
        page->set_drag_handler(handler);
}

void Library::set_assign_handler(const LibraryPage::drag_handler_t& handler)
{
    material_page()->set_assign_handler(handler);
}

MatLibraryPage* Library::material_page() const
{
    // The static_cast relies on make_page putting a MatLibraryPage at index 0.
    return static_cast<MatLibraryPage*>(pages[0]);
}

void Library::refresh_pages()
{
    for (LibraryPage* page : pages)
        page->refresh();
}

void Library::select_page(int index)
{
    notebook->SetSelection(size_t(index));
}

LibraryPage* Library::current_page() const
{
    // Null when no tab is selected or the selected page is not a LibraryPage.
    const int selected = notebook->GetSelection();
    if (selected == wxNOT_FOUND)
        return nullptr;
    return dynamic_cast<LibraryPage*>(notebook->GetPage(size_t(selected)));
}

void Library::update_thumbnails()
{
    // The scan is built on the GUI thread from the current paths and moved into the thread.
    library_scan_t scan(app->get_path(path_key::thumb), app->get_path(path_key::thumb_ext), log_library_report);
    // The state is captured by shared pointer, so its mutex outlives the frame, and the folder
    // table is captured as a copy.
    std::thread([this, state = scan_state, table = app->library_folders, scan = std::move(scan)]() mutable {
        // Named so that a debugger, top or a test watching the process can tell it apart.
        pthread_setname_np(pthread_self(), "library scan");
        // The lock is held for the whole scan and post, so stop_scans blocks until this thread is
        // done.
        std::lock_guard lock(state->mutex);
        if (state->closing)
            return;
        thumbnail_job_list_t jobs = scan.scan(table);
        // Still under the lock: the window cannot be going while the list is posted.
        CallAfter([this, jobs = std::move(jobs)]() mutable { take_job_list(std::move(jobs)); });
    }).detach();
}

void Library::take_job_list(thumbnail_job_list_t jobs)
{
    // runs decides when and how the list is made.
    runs.take(std::move(jobs));
}

thumbnail_settings_t Library::thumbnail_settings() const
{
    // A snapshot of the application's current settings, taken at each call.
    thumbnail_settings_t settings;
    settings.device = app->device;
    settings.base_folders = app->resource_paths();
    settings.material_ext = app->get_path(path_key::mat_ext);
    settings.asset_ext = app->get_path(path_key::ast_ext);
    settings.thumb_ext = app->get_path(path_key::thumb_ext);
    settings.size = scenix::math::vec2i(app->preview_width, app->preview_height);
    settings.preview_passes = app->preview_passes;
    settings.jpeg_quality = app->thumbnail_quality;
    // asset_params is set only when an asset manager exists; the lambda captures the manager by
    // value.
    if (const auto assets = app->asset_manager)
        settings.asset_params = [assets](const fs::path& file) { return assets->get_asset_params(file.string()); };
    return settings;
}

void Library::make_thumbnail(const fs::path& item, const fs::path& thumbnail, std::function<bool(float)> progress) const
{
    app::make_thumbnail(thumbnail_settings(), item, thumbnail, std::move(progress));
}

void Library::run_with_dialog(const thumbnail_job_list_t& jobs)
{
    // Settings are taken once, so every job of the list uses the same values.
    const thumbnail_settings_t settings = thumbnail_settings();
    // The dialog is parented to the main window when there is one.
    const auto runner = make_cancellable_dialog_runner(GetParent() ? GetParent() : this);
    runner(wxGetTranslation("Updating thumbnails...").utf8_string(), "", [&](job_progress_t& dialog) {
        make_thumbnail_list(
            jobs, dialog,
            [&settings](const fs::path& item, const fs::path& thumbnail, std::function<bool(float)> progress) {
                app::make_thumbnail(settings, item, thumbnail, std::move(progress));
            },
            log_library_report);
    });
}

void Library::OnMainDestroy(wxWindowDestroyEvent& event)
{
    // Skipped so that other handlers of the main window still see the event.
    event.Skip();
    // Destroy events of the main window's children reach it too; only the main window's own
    // destruction stops the scans.
    if (event.GetEventObject() == GetParent())
        stop_scans();
}

void Library::OnClose(wxCloseEvent&)
{
    // Closing the library means closing the program, subject to the main window's question.
    if (wxWindow* main = GetParent())
        main->GetEventHandler()->AddPendingEvent(wxCloseEvent(wxEVT_CLOSE_WINDOW, main->GetId()));
}

} // namespace app
