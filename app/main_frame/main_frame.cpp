/*
 * Builds and runs the program's main window. The constructor has build_main_window create the
 * widgets into parts and keeps the pointers it uses. It hands view events to a ViewControls fed by
 * view_hooks, binds command, window, timer and mouse events, and creates an undo command manager
 * whose before and after callbacks call back into the frame. It publishes that manager and a
 * progress-dialog job runner on the application; the destructor stops the helper thread, detaches
 * the renderer and takes both back.
 */
#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/main_frame/key_filter.h"
#include "app/main_frame/toolbar_tools.h"
#include "app/main_frame/view_popups.h"
#include "app/ui/command_ids.h"
#include "app/ui/progress_job_runner.h"

#include "render_api/i_renderer.h"

#include "undo/command_manager.h"

#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <chrono>

namespace app {

// The event type that OnRenderingDone handles once bind_window_events has bound it.
wxDEFINE_EVENT(EVT_RENDERING_DONE, wxCommandEvent);

namespace {

// The steady clock an hour back: the first render buffer and the first long-render
// question then never look like ones already handled.
std::int64_t an_hour_ago_ns()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // 3'600'000'000'000 ns is 3600 s, so the value is older than any steady-clock time recorded
    // after start-up.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - 3'600'000'000'000;
}

using command_handler_t = void (MainFrame::*)(wxCommandEvent&);

// id is a menu or tool id; handler is the member function Bind calls for it.
struct command_binding_t {
    int id;
    command_handler_t handler;
};

// Every command of the menus, the toolbar and the key filter but those the view controls
// bind (About, the channel toggles and the three popup tools). One binding per id: a menu
// item and a tool of one command share it.
std::vector<command_binding_t> command_bindings()
{
    using namespace command_id;
    // The six render mode ids share the one handler OnRenderMode.
    return {
        {wxID_NEW, &MainFrame::OnNew},
        {wxID_OPEN, &MainFrame::OnOpen},
        {wxID_SAVE, &MainFrame::OnSave},
        {wxID_SAVEAS, &MainFrame::OnSaveAs},
        {import_model, &MainFrame::OnImportAsset},
        {reimport_model, &MainFrame::OnReimportAsset},
        {save_image, &MainFrame::OnSaveImage},
        {wxID_EXIT, &MainFrame::OnExit},
        {wxID_UNDO, &MainFrame::OnUndo},
        {wxID_REDO, &MainFrame::OnRedo},
        {delete_selection, &MainFrame::OnDelete},
        {group, &MainFrame::OnGroup},
        {ungroup, &MainFrame::OnUngroup},
        {hide, &MainFrame::OnHide},
        {unhide_all, &MainFrame::OnUnhideAll},
        {render_gi, &MainFrame::OnRenderMode},
        {render_studio, &MainFrame::OnRenderMode},
        {render_albedo, &MainFrame::OnRenderMode},
        {render_normal, &MainFrame::OnRenderMode},
        {render_direct, &MainFrame::OnRenderMode},
        {render_depth, &MainFrame::OnRenderMode},
        {zoom_extents, &MainFrame::OnZoomExtents},
        {zoom_extents_selected, &MainFrame::OnZoomExtentsSelected},
        {selection_manager, &MainFrame::OnSelectionManager},
        {outliner, &MainFrame::OnOutliner},
        {scatter_assets, &MainFrame::OnScatterAssets},
        {create_hair_patch, &MainFrame::OnCreateHairPatch},
        {save_materials, &MainFrame::OnSaveMaterial},
        {save_assets, &MainFrame::OnSaveAsset},
        {import_materials_from_images, &MainFrame::OnImportMaterialFromImage},
        {import_materials_from_ies, &MainFrame::OnImportMaterialFromIES},
        {import_environments, &MainFrame::OnImportEnvironment},
        {import_backgrounds, &MainFrame::OnImportBackground},
        {render_animation, &MainFrame::OnRenderAnimation},
        {update_std_lib, &MainFrame::OnUpdateStdLib},
        {download_settings, &MainFrame::OnDownloadSettings},
        {getting_started, &MainFrame::OnGettingStarted},
        {online_help, &MainFrame::OnOnlineHelp},
        {discussion_forum, &MainFrame::OnDiscussionForum},
        {assistant_settings, &MainFrame::OnAssistantSettings},
        {create_materials, &MainFrame::OnCreateMaterials},
        {import_materials, &MainFrame::OnImportMaterials},
        {make_asset_package, &MainFrame::OnMakeAssetPackage},
        {export_scene, &MainFrame::OnExportScene},
        {toggle_pause, &MainFrame::OnTogglePause},
        {fit_viewport, &MainFrame::OnFitViewport},
    };
}

} // namespace

MainFrame::MainFrame(app_manager_t* application, const wxString& title, const wxPoint& position, const wxSize& size,
                     int fsaa_samples, long style)
    : wxFrame(nullptr, wxID_ANY, title, position, size, style),
      application(application),
      status_timer(this, timer_id::status),
      selection_timer(this, timer_id::selection),
      refresh_timer(this, timer_id::refresh),
      framebuffer_version(an_hour_ago_ns()),
      restart_question_time(an_hour_ago_ns())
{
    // Fills parts with the widgets; moving a scroll bar calls OnScroll, which only repaints the
    // canvas.
    build_main_window(this, application, application->settings, fsaa_samples, [this](int) { OnScroll(); }, parts);
    toolbar = parts.toolbar;
    viewport_grid = parts.viewport_grid;
    canvas = parts.canvas;
    horizontal_bar = parts.horizontal_bar;
    vertical_bar = parts.vertical_bar;
    recent_files_menu = parts.menus.recent_files;
    render_mode_menu = parts.menus.render_mode;
    helper_view = parts.assistant.helper_view;
    helper_button = parts.assistant.helper_button;
    helper_input = parts.assistant.helper_input;
    // The canvas gets what it draws from draw_viewport_frame.
    canvas->set_frame_source([this](const auto& draw) { draw_viewport_frame(draw); });

    // The welcome text starts with the event loop, not during construction.
    CallAfter(&MainFrame::start_helper_welcome);

    // controls must exist before update_render_mode_menu below, which forwards to it.
    controls = std::make_unique<ViewControls>(this, parts, channel_flags, popup_ids, view_hooks());
    // The mouse bindings in bind_window_events use canvas and the helper widgets set above.
    bind_commands();
    bind_window_events();

    // The status timer fires every 500 ms; the refresh timer fires once, 200 ms from now.
    status_timer.Start(500, wxTIMER_CONTINUOUS);
    refresh_timer.StartOnce(200);

    // The undo manager is the application's: documents empty it when they are replaced.
    make_command_hub();
    command::create_command_manager(nullptr, command::iid_command_manager, command_manager.out());
    // Each command run through the manager calls on_command_starting before it and on_command_done
    // after it.
    command_manager->add_before_any(
        [this](const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>& context) {
            on_command_starting(command, context);
        });
    command_manager->add_after_any(
        [this](const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>& context) {
            on_command_done(command, context);
        });
    // The application now shares this manager; the destructor takes it back only if it is still
    // this one.
    application->command_manager = command_manager;

    gizmo = std::make_shared<gizmo_state_t>();

    disable_commands(parts, pending_command_ids());
    update_recent_files_menu();
    // No question before the welcome text has been written.
    helper_input->Disable();
    helper_button->Disable();

    // The toggle tools were added in their "off" look.
    update_render_mode_menu();

    // Reading a project runs behind a progress dialog over this window.
    application->job_runner = make_progress_dialog_runner(this);
}

MainFrame::~MainFrame()
{
    // An interaction under way ends while everything it uses is still here: a gizmo drag
    // records its undo step through the command hub, which goes before the state would.
    end_interaction_for_close();
    {
        // helper_stop is set under helper_mutex, then the thread is waited for, so it has ended
        // before the frame's members go.
        std::lock_guard lock(helper_mutex);
        helper_stop = true;
        if (helper_thread.joinable())
            helper_thread.join();
    }
    helper_thread_id.clear();
    detach_renderer();
    // Compared first, so a manager installed by someone else is left in place.
    if (application->command_manager == command_manager)
        application->command_manager = nullptr;
    // run_job_here takes the place of the runner made for this window, which is about to go.
    application->job_runner = run_job_here;
}

// Each hook reads the application's state when it is called, not when it is built; with no
// renderer, the hooks report quality 0, a 0 x 0 resolution and not rendering.
view_control_hooks_t MainFrame::view_hooks()
{
    view_control_hooks_t hooks;
    hooks.renderer_type = [this] { return get_renderer_type(); };
    hooks.quality = [this] { return application->renderer ? application->renderer->get_quality() : 0; };
    hooks.resolution = [this] {
        if (!application->renderer)
            return std::pair<int, int>(0, 0);
        const auto size = application->renderer->get_resolution();
        return std::pair<int, int>(size[0], size[1]);
    };
    hooks.fit_viewport = [this] { return fit_viewport_of(application->document_settings); };
    hooks.rendering = [this] { return application->renderer && !application->renderer->is_paused(); };
    // Refresh(true) also erases the background before repainting.
    hooks.repaint = [this] { canvas->Refresh(true); };
    hooks.on_render_mode = [this](wxCommandEvent& event) { OnRenderMode(event); };
    hooks.on_quality = [this](wxCommandEvent& event, std::size_t index) { OnQuality(event, index); };
    hooks.on_resolution = [this](wxCommandEvent& event, const resolution_t* preset) { OnResolution(event, preset); };
    return hooks;
}

void MainFrame::bind_commands()
{
    for (const command_binding_t& binding : command_bindings())
        Bind(wxEVT_MENU, binding.handler, this, binding.id);
    // Without a file history, no recent-file ids are bound.
    if (application->history) {
        const int first = application->history->base_id();
        // One binding covers the whole id range: with base id 5000 and 9 files, ids 5000 to 5008
        // go to OnMRUFile.
        Bind(wxEVT_MENU, &MainFrame::OnMRUFile, this, first, first + int(application->history->max_files()) - 1);
    }
}

void MainFrame::bind_window_events()
{
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_SIZE, &MainFrame::OnSize, this);
    Bind(EVT_RENDERING_DONE, &MainFrame::OnRenderingDone, this);
    Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, &MainFrame::OnCollapsiblePaneChanged, this);
    // Only the assistant's own button and field send: clicks and Enter of every other child
    // window (the Editor's fields among them) travel up to this frame as well.
    helper_button->Bind(wxEVT_BUTTON, &MainFrame::OnHelperButtonClicked, this);
    // Enter in the field sends like the button does; the field was made with wxTE_PROCESS_ENTER,
    // so Enter produces this event.
    helper_input->Bind(wxEVT_TEXT_ENTER, &MainFrame::OnHelperButtonClicked, this);
    // Bound on the frame, so links clicked in any HTML child window reach OnHelperLinkClicked.
    Bind(wxEVT_HTML_LINK_CLICKED, &MainFrame::OnHelperLinkClicked, this);
    Bind(wxEVT_TIMER, &MainFrame::OnStatusTimer, this, timer_id::status);
    Bind(wxEVT_TIMER, &MainFrame::OnSelectionTimer, this, timer_id::selection);
    Bind(wxEVT_TIMER, &MainFrame::OnRefreshTimer, this, timer_id::refresh);
    // Mouse events do not travel up to the frame.
    canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MainFrame::OnMouseCaptureLost, this);
    canvas->Bind(wxEVT_LEFT_DOWN, &MainFrame::OnLeftDown, this);
    canvas->Bind(wxEVT_LEFT_UP, &MainFrame::OnLeftUp, this);
    // The right button goes to the same down handler as the left; each button has its own up
    // handler.
    canvas->Bind(wxEVT_RIGHT_DOWN, &MainFrame::OnLeftDown, this);
    canvas->Bind(wxEVT_RIGHT_UP, &MainFrame::OnRightUp, this);
    canvas->Bind(wxEVT_MOTION, &MainFrame::OnMotion, this);
    canvas->Bind(wxEVT_MOUSEWHEEL, &MainFrame::OnMouseWheel, this);
}

void MainFrame::add_tool(int id, const wxString& icon, const wxColour& colour, const wxString& label,
                         const wxString& short_help, const wxString& long_help)
{
    // The frame's tool wrappers pass the toolbar and tool_bitmaps, which set_tool_state reads too,
    // to the free functions.
    app::add_tool(toolbar, tool_bitmaps, id, icon, colour, label, short_help, long_help);
}

void MainFrame::add_toggle_tool(int id, const wxString& off_icon, const wxColour& off_colour, const wxString& on_icon,
                                const wxColour& on_colour, const wxString& label, const wxString& short_help,
                                const wxString& long_help)
{
    app::add_toggle_tool(toolbar, tool_bitmaps, id, off_icon, off_colour, on_icon, on_colour, label, short_help,
                         long_help);
}

void MainFrame::set_tool_state(int id, bool on)
{
    app::set_tool_state(toolbar, tool_bitmaps, id, on);
}

// Both need controls, so they work only once the constructor has made it.
void MainFrame::update_render_mode_menu() { controls->update_render_mode_menu(); }
void MainFrame::update_toolbar() { controls->update_toolbar(); }

// Read from the document settings on each call, not cached.
plexo::ustring MainFrame::get_renderer_type() const
{
    return renderer_type_of(application->document_settings);
}

// cursor is passed on by reference into popup_ids, the set ViewControls was given.
int MainFrame::next_popup_id(std::set<int>::const_iterator& cursor)
{
    return app::next_popup_id(popup_ids, cursor);
}

// These view handlers only forward to controls, which holds their behaviour.
void MainFrame::OnAbout(wxCommandEvent& event) { controls->OnAbout(event); }
void MainFrame::OnActivate(wxActivateEvent& event) { controls->OnActivate(event); }
void MainFrame::OnRedChannel(wxCommandEvent& event) { controls->OnRedChannel(event); }
void MainFrame::OnGreenChannel(wxCommandEvent& event) { controls->OnGreenChannel(event); }
void MainFrame::OnBlueChannel(wxCommandEvent& event) { controls->OnBlueChannel(event); }
void MainFrame::OnAlphaChannel(wxCommandEvent& event) { controls->OnAlphaChannel(event); }
void MainFrame::OnChangeRenderMode(wxCommandEvent& event) { controls->OnChangeRenderMode(event); }
void MainFrame::OnChangeQuality(wxCommandEvent& event) { controls->OnChangeQuality(event); }
void MainFrame::OnChangeResolution(wxCommandEvent& event) { controls->OnChangeResolution(event); }

void MainFrame::OnSize(wxSizeEvent& event)
{
    update_scroll_bars();
    // Skip lets the default size handling, such as the sizer layout, still run after the scroll
    // bars update.
    event.Skip();
}

void MainFrame::OnScroll()
{
    canvas->Refresh(true);
}

// Maps the key filter's commands onto menu ids, so a shortcut runs the same handler that
// command_bindings binds for the menu; none gives wxID_NONE.
int MainFrame::command_id(key_command command) const
{
    switch (command) {
    case key_command::none: return wxID_NONE;
    case key_command::delete_selection: return app::command_id::delete_selection;
    case key_command::make_asset_package: return app::command_id::make_asset_package;
    case key_command::create_materials: return app::command_id::create_materials;
    case key_command::import_materials: return app::command_id::import_materials;
    case key_command::export_scene: return app::command_id::export_scene;
    case key_command::undo: return wxID_UNDO;
    case key_command::redo: return wxID_REDO;
    case key_command::save: return wxID_SAVE;
    case key_command::open: return wxID_OPEN;
    case key_command::group: return app::command_id::group;
    case key_command::ungroup: return app::command_id::ungroup;
    case key_command::render_global_illumination: return app::command_id::render_gi;
    case key_command::render_albedo: return app::command_id::render_albedo;
    case key_command::render_normal: return app::command_id::render_normal;
    case key_command::render_depth: return app::command_id::render_depth;
    case key_command::render_direct_light: return app::command_id::render_direct;
    case key_command::zoom_extents: return app::command_id::zoom_extents;
    case key_command::zoom_extents_selected: return app::command_id::zoom_extents_selected;
    case key_command::hide: return app::command_id::hide;
    case key_command::unhide_all: return app::command_id::unhide_all;
    }
    // Reached only for a value outside the named enumerators, since each of the 21 has a case.
    return wxID_NONE;
}

} // namespace app
