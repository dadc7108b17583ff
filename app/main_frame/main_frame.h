#pragma once

// The main window: menu bar, toolbar, the viewport with its two scroll bars, the
// collapsible assistant pane and the status line; and the state its handlers share (the
// frame buffer and selection mask the render thread fills, the undo manager with its two
// hooks, the project path, the interaction state, the assistant's worker).
//
// Members are grouped by concern. Each group's bodies live in their own source file
// (main_frame.cpp: construction, toolbar and view controls; main_frame_document.cpp: debug
// views; main_frame_project.cpp: new, open, save, close; main_frame_commands.cpp: command entry points and hooks;
// main_frame_render.cpp: render passes, frame buffer, status line, render modes, quality,
// resolution, Save Image). Members whose behaviour is not built yet have their bodies in
// main_frame_pending.cpp: there a handler does nothing (its menu item or tool is disabled)
// and any other member throws std::logic_error, so nothing pretends to work.

#include "app/core/commands/command_hub.h"
#include "app/core/animation/animation_frame_taker.h"
#include "app/core/render/last_pass.h"
#include "app/main_frame/main_window_layout.h"
#include "app/update/assistant_request.h"
#include "app/main_frame/save_image.h"
#include "app/main_frame/view_controls.h"
#include "app/editor/editor_host.h"
#include "app/ui/ui_style.h"
#include "app/viewport/gizmo_state.h"
#include "app/viewport/gl_canvas.h"
#include "app/viewport/image_layout.h"
#include "app/core/commands/command_target.h"
#include "app/viewport/ui_status.h"

#include "render_api/aligned.h"
#include "render_api/i_object.h"
#include "render_api/math.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"

#include "scenix/path_node.h"

#include "undo/interfaces.h"

#include "plexo/any_map.h"
#include "plexo/context.h"
#include "plexo/ustring.h"

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class wxActivateEvent;
namespace app {
class ImageThumbnailItem;
class LibraryPage;
} // namespace app
class wxButton;
class wxCollapsiblePaneEvent;
class wxFlexGridSizer;
class wxHtmlLinkEvent;
class wxHtmlWindow;
class wxMenu;
class wxTextCtrl;
class wxToolBar;

namespace ZantorisWidgets {
class ZantoScrollBar;
}

namespace vorta {
struct hit_t;
}

namespace app {

class app_manager_t;
struct animation_dialog_hooks_t;
class DTreePreview;
class observer_gate_t;
class TipWindow;
struct dolly_camera_ui_status_t;
struct folder_import_t;
enum class key_command;

// The application's own command event: a render reached its quality target. Queued to
// the main window by the render thread; id 0.
wxDECLARE_EVENT(EVT_RENDERING_DONE, wxCommandEvent);

class MainFrame : public wxFrame, public editor_host_t {
public:
    // Made hidden; start-up sets the icon, places and shows it. `fsaa_samples` is the
    // viewport's multisample count found by the OpenGL test.
    MainFrame(app_manager_t* application, const wxString& title, const wxPoint& position, const wxSize& size,
              int fsaa_samples, long style);
    // Stops and joins the assistant's worker before any member goes.
    ~MainFrame() override;

    // ---- Toolbar tools (main_frame.cpp) ----
    void add_tool(int id, const wxString& icon, const wxColour& colour, const wxString& label,
                  const wxString& short_help = {}, const wxString& long_help = {});
    void add_toggle_tool(int id, const wxString& off_icon, const wxColour& off_colour, const wxString& on_icon,
                         const wxColour& on_colour, const wxString& label, const wxString& short_help = {},
                         const wxString& long_help = {});
    void set_tool_state(int id, bool on);

    // ---- Menu and toolbar state, view controls (main_frame.cpp) ----
    // The toggle tools' looks, then the "Render Mode" radio item of the current type.
    void update_render_mode_menu();
    void update_toolbar();
    // The document's renderer type ("renderer" settings' `_type_`); empty when unknown.
    plexo::ustring get_renderer_type() const;
    // The next id of the popup id pool from the cursor on, a new one at its end.
    int next_popup_id(std::set<int>::const_iterator& cursor);
    void OnAbout(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnRedChannel(wxCommandEvent& event);
    void OnGreenChannel(wxCommandEvent& event);
    void OnBlueChannel(wxCommandEvent& event);
    void OnAlphaChannel(wxCommandEvent& event);
    void OnChangeRenderMode(wxCommandEvent& event);
    void OnChangeQuality(wxCommandEvent& event);
    void OnChangeResolution(wxCommandEvent& event);
    void OnRefreshTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll();
    // The menu command id a shortcut of the application's key filter sends to this window.
    int command_id(key_command command) const;

    // ---- Debug views (main_frame_document.cpp) ----
    // The frame buffer's colours (rows from the top), which the canvas shows
    // (main_frame_render.cpp).
    canvas_picture_t picture() const;
    // Debug views of the renderer's guiding trees and light hierarchy: on keeps the
    // renderer's object, off drops it.
    void show_sd_tree(bool on);
    // With the SD-tree view on: the D-tree of the scene point at `film` in the preview
    // (main_frame_d_tree.cpp).
    void probe_d_tree(const vorta::math::vec<float, 2>& film);
    // The D-tree at `position` in the preview, unless it is the one shown last; its
    // statistics go to standard output.
    void show_d_tree_at(const vorta::math::vec<float, 3>& position);
    void show_c_tree(bool on);
    void show_light_bvh(bool on);

    // ---- Command entry points and hooks (main_frame_commands.cpp) ----
    // Runs the command through the command manager and records it as one undo step. Each
    // entry point returns whether the command ran: false when the long-render question
    // refused it, and then nothing was executed, recorded or locked.
    bool execute_and_record_command(const plexo::iptr<command::i_command_t>& command) override;
    // Runs without recording (the live steps of a gesture).
    bool execute_command(const plexo::iptr<command::i_command_t>& command) override;
    // Records a command that already ran (the end of a gesture): no hooks, no question.
    void record_command(const plexo::iptr<command::i_command_t>& command) override;
    // The look the Editor's pages copy.
    const ui_style_t& editor_style() const override { return style; }
    wxString project_file() const override { return project_path; }
    void toggle_learning_mode() override;
    // The command manager's before-any and after-any hooks (every execute, undo and redo).
    void on_command_starting(const plexo::iptr<command::i_command_t>& command,
                             const plexo::iptr<plexo::i_context_t>& context);
    void on_command_done(const plexo::iptr<command::i_command_t>& command,
                         const plexo::iptr<plexo::i_context_t>& context);
    // Unlocks the document's renderer, with a progress dialog when asked.
    void unlock(bool with_progress, bool resume);
    // The long-render question for a command with these flags; true means go on.
    bool confirm_render_restart(int flags);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);

    // ---- Render passes, frame buffer, status line, render modes (main_frame_render.cpp) ----
    // Registers the pass and parameter observers on the document's renderer, empties the
    // frame buffer and the selection mask and marks the mask dirty (after every new
    // document).
    void attach_renderer();
    // The pass observer (render thread): keeps the pass, tone-maps it, renders the mask and
    // queues EVT_RENDERING_DONE once the quality target is reached at full resolution.
    // Never throws: a failure is logged and the render thread goes on.
    bool on_render_pass(vorta::i_renderer_t& renderer, const std::shared_ptr<vorta::render_buffer_t>& buffer,
                        const std::shared_ptr<vorta::render_stats_t>& stats);
    // The parameter observer: a tone change that the refresh timer shows.
    void on_render_params_changed();
    void update_framebuffer();
    void update_selection_mask();
    wxString update_status_text();
    void OnRenderMode(wxCommandEvent& event);
    void OnQuality(wxCommandEvent& event, std::size_t index);
    void OnResolution(wxCommandEvent& event, const resolution_t* resolution);
    // Runs and records the choice of a renderer setting from the menus (nothing when unchanged).
    void record_renderer_choice(const plexo::ustring& key, const boost::any& in_force,
                                const std::optional<boost::any>& chosen, int flags);
    void OnTogglePause(wxCommandEvent& event);
    void OnRenderingDone(wxCommandEvent& event);
    void OnStatusTimer(wxTimerEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    // Marks the selection mask dirty, for the current selection.
    void mark_mask_dirty();

    // ---- Project commands, recent files, closing, scene export (main_frame_project.cpp) ----
    // Start-up's last step: opens the project named under "project" (UTF-8) or makes a new
    // one, then imports the model under "import file" through File > Import Model.
    void init(const plexo::any_map& command_line);
    // A new, untitled document; its renderer starts paused.
    void new_project();
    // Opens the project `file` as the document and starts rendering it; false (after
    // telling the user and dropping it from the recent files) when it cannot be read, the
    // document then stays as it was.
    bool open_project(const boost::filesystem::path& file);
    // Where Open and Save As start: the open project's folder, else the last project folder
    // used, else the program's projects folder.
    boost::filesystem::path project_dialog_folder() const;
    // Writes the document to `file` with the renderer paused meanwhile; false (after telling
    // the user) when it failed: path, changed flag and title stay, the renderer stays paused.
    bool save_project(const boost::filesystem::path& file);
    // Asks before unsaved changes are dropped; false when the user cancelled or the save
    // failed, and the caller must then keep the document.
    bool ask_save_changes();
    void remove_from_history(const boost::filesystem::path& file);
    // File > Open Recent shows the recent-files list again.
    void update_recent_files_menu();
    void update_title();
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnMRUFile(wxCommandEvent& event);
    void OnExportScene(wxCommandEvent& event);
    // ---- View toggles, side windows, online help (main_frame_toggles.cpp) ----
    void OnFitViewport(wxCommandEvent& event);
    void OnLearningMode(wxCommandEvent& event);
    void OnSelectionManager(wxCommandEvent& event);
    void OnOutliner(wxCommandEvent& event);
    void OnOnlineHelp(wxCommandEvent& event);

    // ---- Model import, asset packages ----
    bool import_asset(bool reimport);
    // Undoes, last first and under a renderer lock, commands an operation executed without
    // recording them before it failed.
    void take_back(const std::vector<plexo::iptr<command::i_command_t>>& applied);
    // Imports `file` as File > Import Model does once its dialog has been answered.
    bool import_model_file(const boost::filesystem::path& file, bool reimport);
    void OnImportAsset(wxCommandEvent& event);
    void OnReimportAsset(wxCommandEvent& event);
    void OnMakeAssetPackage(wxCommandEvent& event);

    // ---- Camera operations, selection menu, delete, group, hide ----
    void OnZoomExtents(wxCommandEvent& event);
    void OnZoomExtentsSelected(wxCommandEvent& event);
    // Frames the current camera on `box`, unrecorded (zooming is not undone); nothing when
    // the camera cannot frame it.
    void zoom_to_box(const scenix::box_t& box);
    void OnDelete(wxCommandEvent& event);
    void OnGroup(wxCommandEvent& event);
    void OnUngroup(wxCommandEvent& event);
    void OnHide(wxCommandEvent& event);
    void OnUnhideAll(wxCommandEvent& event);
    // Fills `selected` with what a click on the hit selects; empty when nothing was chosen.
    // Shift shows the selection popup (modal; see selection_popup.h for the handler tests
    // answer), Alt takes the enclosing asset.
    void show_selection_menu(wxMouseEvent& event, const vorta::hit_t& hit,
                             std::set<std::shared_ptr<scenix::path_node_t>>& selected);
    // The current camera framed on `box`: its transform path node and the new transform
    // parameters (not applied); false when there is no camera to frame it with.
    bool get_current_camera(const scenix::box_t& box, scenix::path_node_ptr& node, plexo::any_map& params);
    // Levels the current camera into a two-point perspective, executed without recording.
    void set_two_point_perspective() override;

    // ---- Viewport glue and mouse handling ----
    void update_editor_controls();
    // Queued refreshes of the outliner (its tree; its texts and selection) and of the
    // selection manager (main_frame_outliner.cpp).
    void update_outliner_controls();
    void update_outliner_data();
    void update_selection_manager_controls();
    // Shows the window when hidden, restores it when minimised, else raises it.
    void show_outliner();
    void show_selection_manager();
    void update_gl_canvas();
    void update_gizmo();
    void update_scroll_bars();
    // Plans the scroll bars again when the render resolution is no longer the one they
    // were planned for.
    void follow_render_resolution();
    // Type tests of `interaction`: the idle, pan-camera and rotate-camera states.
    bool is_idle() const;
    bool is_panning() const;
    bool is_rotating() const;
    // The canvas captures the mouse unless it holds the capture already.
    void capture_mouse();
    // Back to idle from any state: the capture is released, the cursor reset, and after a
    // camera or gizmo drag the selection outline returns at once. Ending a gizmo drag
    // records its undo step.
    void end_interaction();
    // The window is going: the focus pick's bubble closes, any other interaction ends as
    // end_interaction ends it, the wheel's dolly goes.
    void end_interaction_for_close();
    // Starts dragging the library's `item` of `page` over the viewport; ignored unless idle.
    void start_library_drag(std::uint64_t page, std::uint64_t item);
    wxPoint window_to_image(const wxPoint& position) const;
    // What places the image in the canvas now: fit setting, render resolution, canvas size
    // in GL pixels, the scroll bars.
    image_layout_input_t image_layout() const;
    // Image rectangle in the canvas, GL window pixels (y from the bottom).
    image_rect_t get_image_rect() const;
    // The render resolution (the picture's size while no renderer exists).
    wxSize get_render_resolution() const;
    // The canvas's frame source: calls draw with the current image while it is guarded.
    void draw_viewport_frame(const std::function<void(const canvas_frame_t&)>& draw);
    bool is_mouse_over_image() const;
    // Waits for a click in the image that sets the camera's focus distance, with a hint
    // bubble under the mouse; ignored unless idle.
    void pick_focus_point() override;
    // The focus pick's click: the surface under the mouse becomes the current camera's
    // focal distance (auto focus off), one undo step; nothing over the background.
    void pick_focus_at_pointer();
    // The renderer's picking ray through an image point, intersected with the scene.
    vorta::hit_t pick_at_film(const vorta::math::vec<float, 2>& film);
    // The press point of a drag, as an image point.
    vorta::math::vec<float, 2> press_film() const;
    // Keeps the open focus-pick hint under the mouse and on its screen while the focus pick
    // runs (every mouse motion the application sees); in any other state it does nothing.
    void move_tip_window();
    // The event's position in the image divided by the render resolution.
    vorta::math::vec<float, 2> mouse_to_film(const wxMouseEvent& event);
    // Editor::try_modify_camera; without an editor, not an imported or locked camera.
    bool try_modify_camera();
    void OnSelectionTimer(wxTimerEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    // ---- Library, materials, scatter, hair, animation, downloads ----
    // Brings the asset file into the scene where `event` was released over the image: on
    // the surface picked there, else on the ground. With Ctrl held the "Position Asset"
    // dialog places it; otherwise the document's "ast dlg" settings do, as one undo step
    // that adds and selects it. An asset that cannot be loaded changes nothing and says so.
    void position_asset(wxMouseEvent event, const boost::filesystem::path& asset_file);
    // Gives the material file of a library item to every selected geometry instance, as one
    // undo step; nothing while an interaction runs or without a selected instance. A file
    // that is not a material gives a message and changes nothing.
    void assign_material_to_selection(LibraryPage* page, ImageThumbnailItem* item);
    // The command behind it; null when no selected instance would change. Throws what
    // reading the material file throws.
    plexo::iptr<command::i_command_t> make_assign_material_command(const boost::filesystem::path& material_file);
    // A library item released over the image: an environment replaces the environment light
    // (asking first when the scene has a background), a background becomes the scene's, a
    // material goes to the object under the pointer, an asset is placed there
    // (position_asset, queued); one undo step each.
    // A drop whose work fails ends in an error box that says why.
    void library_drop(wxMouseEvent& event, LibraryPage* page, ImageThumbnailItem* item);
    // The drop of a library file of `kind` (a path key); throws what the drop's work throws.
    void drop_library_file(wxMouseEvent& event, const plexo::ustring& kind, const boost::filesystem::path& file);
    // "Cannot add <file> to the scene" with the reason, in the log and in an error box.
    void show_drop_failure(const wxString& file, const std::string& reason);
    // The start of a drag from a library page: the library drag state, with the library's
    // grab cursor over the viewport.
    void start_library_item_drag(LibraryPage* page, ImageThumbnailItem* item);
    void OnSaveAsset(wxCommandEvent& event);
    void OnSaveMaterial(wxCommandEvent& event);
    void OnCreateMaterials(wxCommandEvent& event);
    void OnImportMaterials(wxCommandEvent& event);
    void OnImportMaterialFromImage(wxCommandEvent& event);
    void OnImportMaterialFromIES(wxCommandEvent& event);
    void OnImportEnvironment(wxCommandEvent& event);
    void OnImportBackground(wxCommandEvent& event);
    // What the four folder imports above share: the two folder questions, the check that
    // the destination lies in the kind's library folder, the job behind a progress dialog
    // with the renderer paused, then the library page showing the destination.
    void import_library_folder(const folder_import_t& import);
    void OnScatterAssets(wxCommandEvent& event);
    void OnCreateHairPatch(wxCommandEvent& event);
    void OnRenderAnimation(wxCommandEvent& event);
    // What the animation dialog does to the document and its renderer
    // (main_frame_animation.cpp).
    animation_dialog_hooks_t animation_hooks();
    void OnUpdateStdLib(wxCommandEvent& event);
    // Downloads > Download Settings: where new releases and library packages are looked for.
    void OnDownloadSettings(wxCommandEvent& event);

    // ---- Assistant (main_frame_assistant.cpp) ----
    // Queued by the constructor: the welcome text once the event loop runs.
    void start_helper_welcome();
    // The question's transfer, on the assistant worker; queues the end of the answer.
    void stream_helper_responce(const std::string& question);
    // Adds HTML (GUI thread) to the chat and shows the whole chat again.
    void append_html(const wxString& html, bool scroll);
    void append_markdown(const std::string& markdown, bool scroll);
    // Adds Markdown (UTF-8) to the current answer and refreshes the chat (GUI thread).
    void append_helper_markdown(const std::string& text, bool scroll);
    // The welcome streamer's body, on the assistant worker.
    void append_helper_welcome();
    // The end of the welcome or of an answer (GUI thread): joins the worker, shows `error`
    // (when not empty) as a line of its own, and returns the pane to idle.
    void end_helper_answer(const std::string& error);
    void OnCollapsiblePaneChanged(wxCollapsiblePaneEvent& event);
    void OnHelperButtonClicked(wxCommandEvent& event);
    void OnHelperLinkClicked(wxHtmlLinkEvent& event);
    void OnGettingStarted(wxCommandEvent& event);
    void OnDiscussionForum(wxCommandEvent& event);
    // Help > Assistant Settings: the service's address, key and certificate authorities.
    void OnAssistantSettings(wxCommandEvent& event);

    // ---- Members ----
    app_manager_t* const application;

private:
    // What build_main_window made: owns the style and the tool bitmap table, which the
    // view controls work on; the members below name its windows.
    main_window_parts_t parts;

public:
    const ui_style_t& style = parts.style; // never changed after construction
    wxToolBar* toolbar = nullptr;
    wxFlexGridSizer* viewport_grid = nullptr;
    GLCanvas* canvas = nullptr;
    ZantorisWidgets::ZantoScrollBar* horizontal_bar = nullptr;
    ZantorisWidgets::ZantoScrollBar* vertical_bar = nullptr;
    wxSize scroll_bars_resolution; // the render resolution the scroll bars were last planned for
    wxMenu* recent_files_menu = nullptr;
    wxMenu* render_mode_menu = nullptr;
    DTreePreview* d_tree_preview = nullptr;
    TipWindow* tip_window = nullptr; // the bubble clears it when it closes
    wxHtmlWindow* helper_view = nullptr;
    wxButton* helper_button = nullptr;
    wxTextCtrl* helper_input = nullptr;
    std::string helper_html;        // the whole conversation
    std::string helper_markdown;    // the answer being received
    std::string helper_answer_html; // that answer as HTML
    wxTimer status_timer;           // 500 ms, periodic
    mutable std::mutex framebuffer_mutex; // guards the frame buffer's size and pixels
    bool params_changed = true;     // raised by the parameter observer, lowered by the refresh timer
    int framebuffer_size[2] = {1024, 768};
    std::vector<std::uint32_t, vorta::sys::aligned_allocator<std::uint32_t, 64>> framebuffer; // RGBA, 8 bits each
    unsigned long long channel_flags = 7; // 1 red, 2 green, 4 blue, 8 alpha
    std::int64_t image_margin = 20;
    std::int64_t scroll_allowance = 20;
    std::mutex selection_mask_mutex; // guards the mask's size, values and dirty flag
    int selection_mask_size[2] = {256, 256};
    std::vector<std::uint8_t, vorta::sys::aligned_allocator<std::uint8_t, 64>> selection_mask;
    // The selected geometry the mask shows, copied when the mask is marked dirty: the render
    // thread renders from it, the selection itself changes on the GUI thread.
    std::set<scenix::path_node_ptr> mask_selection;
    bool mask_dirty = true;
    bool mask_enabled = true; // false while the user navigates
    wxTimer selection_timer;  // one shot, started by navigation
    int selection_mask_delay_ms = 200; // the outline returns this long after the last navigation step
    wxTimer refresh_timer;    // 200 ms, one shot, restarted by its handler
    tool_bitmap_table_t& tool_bitmaps = parts.tool_bitmaps;
    // The render buffer and statistics of the last pass (empty until the first pass after
    // attach_renderer), handed over under a lock.
    last_pass_t last_pass;
    // A canvas repaint is queued for the GUI thread and has not started yet.
    std::atomic<bool> canvas_update_queued{false};
    int pass_observer_id = -1;
    int params_observer_id = -1;
    // Closed by detach_renderer: observer calls already under way finish first.
    std::shared_ptr<observer_gate_t> observer_gate;
    std::int64_t framebuffer_version; // stamp of the buffer last tone-mapped; starts an hour back
    std::shared_ptr<ui_status_t> interaction = std::make_shared<idle_ui_status_t>();
    std::shared_ptr<dolly_camera_ui_status_t> wheel_dolly;
    wxPoint press_position{0, 0};
    std::set<int> popup_ids;
    plexo::iptr<command::i_command_manager_t> command_manager;
    std::int64_t restart_question_time; // when the long-render question was last answered
    int restart_answer = -1;
    wxString project_path; // empty: untitled
    bool modified = false;
    plexo::any_map scatter_params; // the Scatter dialog's last settings (never saved)
    plexo::any_map hair_params; // the hair dialog's last parameters (never saved)
    std::shared_ptr<gizmo_state_t> gizmo;
    plexo::iptr<vorta::i_object_t> sd_tree;
    plexo::iptr<vorta::i_object_t> d_tree;
    plexo::iptr<vorta::i_object_t> c_tree;
    plexo::iptr<vorta::i_object_t> light_bvh;
    std::thread helper_thread;
    std::mutex helper_mutex;
    bool helper_running = false;
    std::atomic<bool> helper_stop{false}; // written by the GUI thread, polled by the worker
    std::string helper_thread_id;         // made by the worker on the first question
    assistant_service_t helper_service;   // read from the settings when a question starts
    // Asks Save Image for its file (tests answer it).
    save_path_chooser_t save_path_chooser = choose_save_image_path;
    // Called by the pass observer before its work (tests make it fail).
    std::function<void()> pass_observer_fault;
    // Writes the image files of an animation render; empty: the image writer (tests make
    // it fail).
    animation_frame_taker_t::frame_writer_t animation_frame_writer;

private:
    // Makes the command hub and what its hooks act on (main_frame_commands.cpp).
    void make_command_hub();
    // Mouse handling (main_frame_mouse.cpp).
    void click_selection(wxMouseEvent& event, bool control);
    void start_camera_drag(bool pan);
    void hover_gizmo(const wxMouseEvent& event, bool left_down);
    bool renderer_has_first_pass() const;
    void hide_selection_mask_for_navigation();
    // While the camera moves, the gizmo is off the canvas with the selection outline.
    bool gizmo_hidden_for_navigation() const;
    void show_debug_object(const char* name, plexo::iptr<vorta::i_object_t>& kept, bool on);
    // Tone-maps the kept buffer into the frame buffer unless it was already (any thread).
    void tone_map(vorta::i_renderer_t& renderer);
    void refresh_selection_mask(vorta::i_renderer_t* renderer);
    // Removes the observers from the document's renderer (before the window goes).
    void detach_renderer();
    // After the document was replaced: the views refreshed and the new renderer observed.
    void show_new_document();
    // Observes the document's renderer again after a replacement failed, its last
    // picture shown again.
    void reattach_renderer();

    view_control_hooks_t view_hooks();
    void bind_commands();
    void bind_window_events();

    // Declared last: they refer to the members above.
    std::unique_ptr<ViewControls> controls;
    std::unique_ptr<command_effects_t> hook_effects;
    std::unique_ptr<command_hub_t> hub;
};

// The commands whose handlers are not built yet: their menu items and tools are disabled.
std::vector<int> pending_command_ids();

} // namespace app
