// The controller's start-up and the parts of it that deal with windows: the log window,
// the splash screen, the OpenGL test, the main window and its side windows, activation
// and the program-wide shortcuts.

#include "app/application/splash_screen.h"
#include "app/application/window_placement.h"
#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/log/flog_stream.h"
#include "app/core/log/log_file.h"
#include "app/core/log/log_streambuf.h"
#include "app/core/log/wx_logger.h"
#include "app/core/text/display_text.h"
#include "app/editor/editor.h"
#include "app/library/library.h"
#include "app/main_frame/key_filter.h"
#include "app/main_frame/main_frame.h"
#include "app/outliner/outliner.h"
#include "app/outliner/selection_manager.h"
#include "app/update_ui/package_check_window.h"
#include "app/update_ui/release_check_window.h"
#include "app/viewport/gl_tester.h"
#include "app/viewport/gl_util.h"

#include "render_api/loader.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/glcanvas.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <utility>

namespace fs = boost::filesystem;

namespace app {
namespace {

// Decodes the path's narrow string as UTF-8 for the toolkit's calls.
wxString utf8(const fs::path& p)
{
    return wxString::FromUTF8(p.string());
}

// Goes through message_box, so while the start-up runs the box passes through splash_scope_t's
// handler and takes the splash away.
void error_box(const wxString& title)
{
    message_box("Error!", title);
}

// The splash stands above every window, so a box of the start-up would open behind it where
// no one sees it: the first box takes the splash away. Only while the start-up runs; at its
// end, whichever way it ends, the splash goes and the boxes are shown as before.
class splash_scope_t {
public:
    // The installed handler closes the splash and then forwards the box to the handler that was in
    // force before. Once the splash is gone, close does nothing, so later boxes simply pass
    // through.
    explicit splash_scope_t(SplashScreen* splash) : splash(splash)
    {
        previous = set_message_box_handler([this](const wxString& message, const wxString& caption, long style) {
            close();
            return previous(message, caption, style);
        });
    }
    // The previous handler is put back before the splash is closed, so no box shown after the
    // scope ends reaches the lambda that captured this object.
    ~splash_scope_t()
    {
        set_message_box_handler(std::move(previous));
        close();
    }
    splash_scope_t(const splash_scope_t&) = delete;
    splash_scope_t& operator=(const splash_scope_t&) = delete;

    // std::exchange nulls the pointer before Destroy, so a second call from the handler, the
    // destructor or on_init's own close does nothing.
    void close()
    {
        if (splash)
            std::exchange(splash, nullptr)->Destroy();
    }

private:
    // Null when no picture could be loaded or once closed.
    SplashScreen* splash;
    message_box_handler_t previous;
};

wxIcon program_icon()
{
    // Relative to the working directory, which start-up has made the resource folder.
    return wxIcon("icons/lumivex.ico", wxBITMAP_TYPE_ICO);
}

// One of the eight splash pictures, or nothing when it cannot be read.
SplashScreen* show_splash_screen(const fs::path& res)
{
    // Seeds from the clock so that each run may pick another picture: rand() % 8 gives 0 to 7, for
    // example 13 % 8 = 5, which picks splash-5.jpg.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int n = std::rand() % 8;
    const fs::path file = res / "images" / ("splash-" + std::to_string(n) + ".jpg");
    wxImage image;
    // A missing or unreadable file means no splash; the scope then holds null and never destroys
    // anything.
    if (!image.LoadFile(utf8(file), wxBITMAP_TYPE_ANY))
        return nullptr;
    auto* splash = new SplashScreen(image);
    // Update paints the splash at once instead of waiting for the next event round.
    splash->Show();
    splash->Update();
    return splash;
}

// Walks from the window up through its parents; a modal dialog anywhere on that chain means the
// key is left to the dialog. A null window gives false.
bool has_modal_dialog_above(wxWindow* window)
{
    for (wxWindow* w = window; w; w = w->GetParent()) {
        const auto* dialog = dynamic_cast<const wxDialog*>(w);
        if (dialog && dialog->IsModal())
            return true;
    }
    return false;
}

bool is_inside(wxWindow* window, const wxWindow* frame)
{
    // True only when the window's top-level parent is that frame itself; no focus (null) gives
    // false.
    return window && frame && wxGetTopLevelParent(window) == frame;
}

} // namespace

// On a false return the scope's destructor still removes the splash. Start-up stops on a failure
// of the library folders, the log file, the OpenGL test or the render device; a folder,
// crash-reporter or log-trimming error is only shown.
bool app_manager_t::on_init()
{
    // SetActiveTarget returns the previous target, which is deleted here; from now on the
    // toolkit's log goes to wxLogger.
    delete wxLog::SetActiveTarget(new wxLogger);
    log_buffer->set_forwarding(true);

    // The debug window is created hidden and passes its messages on to the previous target; the
    // show_log_window key action shows it.
    log_window = new wxLogWindow(nullptr, "Debug", false, true);
    log_window->GetFrame()->SetSize(1024, 512);

    try {
        folders.init_app_folders();
    } catch (const std::runtime_error& e) {
        error_box("Path initialization failed: " + display_text(e.what()));
    }

    if (!init_crash_reporter())
        error_box("Failed to initialize CrashPad");

    wxInitAllImageHandlers();

    // From here until on_init returns, the first message box takes the splash away; wxYield lets
    // the splash paint before the slow steps.
    splash_scope_t splash(show_splash_screen(get_path(path_key::res)));
    wxYield();

    // A null device is not checked here but only after history and settings are loaded, so that
    // failure is logged with the render core's path.
    device = vorta::create_device(get_path(path_key::lib).string());

    if (!init_library_folders())
        return false;

    log_path = get_path(path_key::tmp) / "lumivex.log";
    if (!limit_log_file(log_path))
        error_box("Cannot remove log file: " + display_path(log_path));
    flog.set_path(log_path);
    // Opened for appending, so earlier runs' text stays after limit_log_file has dealt with the
    // file.
    std::ofstream log(log_path.string(), std::ios::out | std::ios::app);
    if (!log) {
        error_box("Cannot open the log file!");
        return false;
    }

    write_log_header(log, version_text(version), std::time(nullptr), get_path(path_key::res), get_path(path_key::documents));
    // The prefix is flushed before the test so it is already in the file while the test runs.
    log << gl_test_log_prefix << std::flush;

    gl_tester_t tester;
    // The toolkit's attribute list ends with 0.
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};
    if (!run_gl_test(attributes, [&tester] { return tester.test(); })) {
        message_box(tester.failure_message(), _("Message"));
        log << tester.log_text(false) << std::flush;
        return false;
    }
    // The multisample count found by the test is passed to the main window's constructor.
    fsaa_samples = tester.fsaa_samples();
    log << tester.log_text(true) << std::flush;

    load_history();
    load_settings();

    // Without a render device there can be no document: say where the render core was
    // looked for instead of failing inside the first document.
    if (!device) {
        const wxString title = "Cannot load the render core from: " + display_path(get_path(path_key::lib));
        log << title.utf8_string() << std::endl;
        error_box(title);
        return false;
    }
    new_scene();

    main_frame = new MainFrame(this, "Lumivex", wxDefaultPosition, wxDefaultSize, fsaa_samples,
                               wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
    const wxIcon icon = program_icon();
    main_frame->SetIcon(icon);
    wxTheApp->SetTopWindow(main_frame);

    // wxNOT_FOUND, when the frame lies on no display, falls back to the first display.
    int display = wxDisplay::GetFromWindow(main_frame);
    if (display == wxNOT_FOUND)
        display = 0;
    const window_placement_t place = place_windows(wxDisplay(display).GetClientArea());
    const long side_style = wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE;
    // The selection manager and outliner stay on top of the others and are not shown during
    // start-up.
    const long hidden_style = side_style | wxTAB_TRAVERSAL | wxSTAY_ON_TOP;

    library = new Library(main_frame, this, _("Library"), place.library.GetPosition(), place.library.GetSize(), side_style);
    library->SetIcon(icon);
    // Both handlers capture the main frame's pointer, so library actions act on the main window's
    // selection.
    library->set_assign_handler(
        [frame = main_frame](LibraryPage* page, ImageThumbnailItem* item) { frame->assign_material_to_selection(page, item); });
    library->set_drag_handler(
        [frame = main_frame](LibraryPage* page, ImageThumbnailItem* item) { frame->start_library_item_drag(page, item); });
    library->refresh_pages();
    main_frame->SetSize(place.main);
    editor = new Editor(main_frame, this, _("Editor"), place.editor.GetPosition(), place.editor.GetSize(), side_style);
    editor->SetIcon(icon);
    selection_manager = new SelectionManager(main_frame, this, _("Selection Manager"), place.hidden.GetPosition(),
                                             place.hidden.GetSize(), hidden_style);
    selection_manager->SetIcon(icon);
    outliner = new Outliner(main_frame, this, _("Outliner"), place.hidden.GetPosition(), place.hidden.GetSize(), hidden_style);
    outliner->SetIcon(icon);

    main_frame->Show();
    library->Show();
    library->update_thumbnails();
    editor->Show();
    main_frame->SetFocus();
    main_frame->Refresh();
    // The splash goes before the background checks start, whose boxes would otherwise close it.
    splash.close();

    // The background checks: the release check first, the standard-library check after its
    // answer, or at once when no release list address is set; none after a list that
    // could not be fetched.
    make_update_manager_over(main_frame, *this);
    // The standard-library check runs with an empty done callback.
    start_release_check_over(main_frame, *this, [this] { check_standard_library({}); });

    main_frame->init(command_line);

    log << "Start" << std::endl;
    return true;
}

// Skip lets the toolkit's own handling run as well. On activation, the side windows are raised
// before the main window, so the main window ends up on top; minimized windows are not raised.
void app_manager_t::on_activate_app(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    if (library && !library->IsIconized())
        library->Raise();
    if (editor && !editor->IsIconized())
        editor->Raise();
    if (main_frame && main_frame->IsShown() && !main_frame->IsIconized())
        main_frame->Raise();
}

// Sees every event of the program through App::FilterEvent. A left click records its window, mouse
// motion moves the tip window, and only key presses go further, and only once a main window
// exists.
int app_manager_t::filter_key_event(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        last_left_down_window = dynamic_cast<wxWindow*>(event.GetEventObject());
        return wxApp::Event_Skip;
    }
    if (type == wxEVT_MOTION) {
        if (main_frame)
            main_frame->move_tip_window();
        return wxApp::Event_Skip;
    }
    if (type != wxEVT_KEY_DOWN || !main_frame)
        return wxApp::Event_Skip;

    wxWindow* focus = wxWindow::FindFocus();
    if (has_modal_dialog_above(focus))
        return wxApp::Event_Skip;

    // The press is reduced to key, modifiers and where the focus is; decide_key maps it to window
    // actions, a menu command, or both.
    const auto& key = static_cast<const wxKeyEvent&>(event);
    key_press_t press;
    press.key_code = key.GetKeyCode();
    press.control = key.ControlDown();
    press.shift = key.ShiftDown();
    press.focus_in_editor = is_inside(focus, editor);
    press.focus_in_main = is_inside(focus, main_frame);
    press.focus_is_text = dynamic_cast<wxTextEntry*>(focus) != nullptr;
    const key_decision_t decision = decide_key(press);

    // Actions run before the command, in the order the decision lists them.
    for (const key_action action : decision.actions) {
        switch (action) {
        case key_action::focus_main_window: main_frame->SetFocus(); break;
        case key_action::show_log_window:
            log_window->Show();
            log_window->GetFrame()->Raise();
            break;
        case key_action::show_sd_tree: main_frame->show_sd_tree(true); break;
        case key_action::hide_sd_tree: main_frame->show_sd_tree(false); break;
        case key_action::show_c_tree: main_frame->show_c_tree(true); break;
        case key_action::hide_c_tree: main_frame->show_c_tree(false); break;
        case key_action::show_light_bvh: main_frame->show_light_bvh(true); break;
        case key_action::hide_light_bvh: main_frame->show_light_bvh(false); break;
        }
    }
    if (decision.command != key_command::none) {
        // Sent as a menu event from the main window with propagation raised to the maximum, so it
        // can climb to every parent handler as a menu selection would.
        wxCommandEvent command(wxEVT_MENU, main_frame->command_id(decision.command));
        command.SetEventObject(main_frame);
        command.ResumePropagation(wxEVENT_PROPAGATE_MAX);
        main_frame->GetEventHandler()->ProcessEvent(command);
    }
    // A consumed key stops here; otherwise it still goes on to the focused window.
    return decision.consumed ? wxApp::Event_Processed : wxApp::Event_Skip;
}

} // namespace app
