/*
 * Collects the animation choices and runs the render through injected hooks. The constructor reads
 * the stored animation settings and the settings to put back, sorts the cameras by name, and
 * builds six choice rows and three buttons. ShowModal fills the camera list, pauses the renderer
 * and registers on_render_pass as its pass observer. EndModal pauses the renderer again, removes
 * the observer and restores the saved settings. OnRenderButton checks the span, the frame count
 * and the output, switches the renderer to render_settings, and waits in a progress dialog.
 * Meanwhile on_render_pass, on the render thread, feeds passes to the frame taker and hands each
 * new frame's time to the GUI thread through the gui_turns counter, a mutex and a condition
 * variable.
 */
#include "app/animation/render_animation_dialog.h"

#include "app/core/animation/animation_choices.h"
#include "app/core/animation/animation_frames.h"
#include "app/core/animation/animation_output.h"
#include "app/core/jobs/message_box.h"
#include "app/core/render/preset_tables.h"
#include "app/core/text/display_text.h"
#include "app/core/text/open_with_desktop.h"
#include "app/ui/file_chooser.h"
#include "app/ui/fit_dialog.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/quality_dialog.h"
#include "render_api/params.h"
#include "scenix/camera_scenes.h"
#include "scenix/params.h"

#include <boost/any.hpp>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace app {

namespace {

// Settings switched for a render: lock, mask dirty, resume and refresh the pause controls,
// no long-render question, refresh the editor and the selection manager.
constexpr int render_flags = 0x1331;
// The next frame's time: lock and unlock (a running renderer runs on), mask dirty, no
// long-render question.
constexpr int time_flags = 0x111;

// Where `window` would stand above the bottom of the display that shows `shown_on`.
int above_display_bottom(const wxWindow& shown_on, const wxWindow& window)
{
    // When the window is on no known display, the first display is used.
    const int display = wxDisplay::GetFromWindow(&shown_on);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : unsigned(display)).GetClientArea();
    // The top edge that leaves the window 40 pixels above the bottom of the client area: for
    // example, a 1080-high area and a 200-high window give 840.
    return area.height - window.GetSize().GetHeight() - 40;
}

// Lists the display names of the camera's scenes in order. A camera without a scenes entry yields
// an empty list.
std::vector<wxString> scene_names(const plexo::any_map& camera)
{
    std::vector<wxString> names;
    const auto it = camera.find(scenix::params::_scenes_);
    if (it == camera.end()) {
        return names;
    }
    // The reference any_cast throws boost::bad_any_cast if the scenes value is not a vector of
    // maps.
    for (const plexo::any_map& scene : boost::any_cast<const std::vector<plexo::any_map>&>(it->second)) {
        const auto name = scene.find(scenix::params::_name_);
        // The pointer any_cast gives null for a name that is not a std::string, so such a scene,
        // like one with no name at all, gets an empty label.
        const std::string* text = name == scene.end() ? nullptr : boost::any_cast<std::string>(&name->second);
        names.push_back(text ? display_text(*text) : wxString());
    }
    return names;
}

} // namespace

// The saved settings include the renderer values in force when that hook is set; otherwise an
// empty map stands in for them.
RenderAnimationDialog::RenderAnimationDialog(wxWindow* parent, const plexo::any_map& document_settings,
                                             std::vector<animation_camera_t> camera_list, const scenix::path_t& current,
                                             animation_dialog_hooks_t dialog_hooks)
    : wxDialog(parent, wxID_ANY, _("Render Animation"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      document(document_settings), cameras(std::move(camera_list)), current_camera(current), hooks(std::move(dialog_hooks)),
      chosen(read_animation_settings(document)), saved_settings(save_switched_settings(document, hooks.renderer_in_force ? hooks.renderer_in_force() : plexo::any_map{})),
      resolution_texts(resolution_labels()), quality_texts(quality_labels()), fps_texts(fps_labels()),
      taker(std::make_unique<animation_frame_taker_t>(
          hooks.compute_images, hooks.write_frame ? hooks.write_frame : animation_frame_taker_t::frame_writer_t(
                                                                             &animation_frame_taker_t::write_image_file)))
{
    // Names in ordinal order (upper case before lower case); equal names all stay.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const animation_camera_t& a, const animation_camera_t& b) { return a.name.compare(b.name) < 0; });
    // build runs after the sort, but the camera list itself is filled only in ShowModal.
    build();
}

void RenderAnimationDialog::build()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridBagSizer(0, 0);
    // Each row puts a label in column 0 and a choice in column 1, and stores the new choice
    // through the reference argument.
    auto add_row = [&](int row, const wxString& label, wxChoice*& choice, const std::vector<wxString>& items) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), wxGBPosition(row, 0), wxDefaultSpan, wxEXPAND | wxALL, 5);
        choice = new wxChoice(this, wxID_ANY);
        for (const wxString& item : items) {
            choice->Append(item);
        }
        grid->Add(choice, wxGBPosition(row, 1), wxDefaultSpan, wxEXPAND | wxALL, 5);
    };
    // The camera and scene rows start empty: ShowModal and update_controls fill them.
    add_row(0, _("Camera"), camera_choice, {});
    add_row(1, _("Start Scene"), start_choice, {});
    add_row(2, _("End Scene"), end_choice, {});
    add_row(3, _("Resolution"), resolution_choice, resolution_texts);
    add_row(4, _("Quality"), quality_choice, quality_texts);
    add_row(5, _("Frames per Second"), fps_choice, fps_texts);
    // Only the choice column grows, so widening the dialog widens the choices, not the labels.
    grid->AddGrowableCol(1);
    column->Add(grid, 0, wxEXPAND, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    preview_button = new wxButton(this, wxID_ANY, _("Preview"));
    preview_button->SetToolTip(_("Show animation preview"));
    render_button = new wxButton(this, wxID_ANY, _("Render"));
    render_button->SetToolTip(_("Start rendering animation"));
    buttons->AddStretchSpacer(1);
    buttons->Add(preview_button, 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(render_button, 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    SetMinSize(wxSize(500, -1));
    fit_dialog(*this);
    Layout();

    preview_button->Bind(wxEVT_BUTTON, &RenderAnimationDialog::OnPreviewButton, this);
    render_button->Bind(wxEVT_BUTTON, &RenderAnimationDialog::OnRenderButton, this);
    camera_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnCameraChoice, this);
    resolution_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnResolutionChoice, this);
    quality_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnQualityChoice, this);
    fps_choice->Bind(wxEVT_CHOICE, &RenderAnimationDialog::OnFpsChoice, this);
}

int RenderAnimationDialog::ShowModal()
{
    // With no camera, nothing is paused or registered, and shown stays false, so EndModal restores
    // nothing.
    if (cameras.empty()) {
        message_box(this,
                    _("No camera is suitable for animation.\nPlease make sure you have at least two scenes in the camera you want to animate"),
                    _("Warning"), wxOK | wxICON_ERROR);
        return wxID_CANCEL;
    }
    for (const animation_camera_t& camera : cameras) {
        camera_choice->Append(camera.name);
    }
    // The first camera is the fallback selection; a camera whose path equals the current camera's
    // path replaces it.
    camera_choice->SetSelection(0);
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (cameras[i].path == current_camera) {
            camera_choice->SetSelection(int(i));
            break;
        }
    }
    update_controls();
    // The renderer is paused before the observer is added, as the comment below requires.
    if (hooks.pause_renderer) {
        hooks.pause_renderer();
    }
    // Registered while the renderer stands still: its observer list takes no lock.
    if (hooks.add_pass_observer) {
        observer_id = hooks.add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats) {
                return on_render_pass(buffer, stats);
            });
    }
    // From here on, EndModal knows there is an observer and settings to put back.
    shown = true;
    return wxDialog::ShowModal();
}

RenderAnimationDialog::~RenderAnimationDialog()
{
    // A dialog that goes without closing must not leave its observer with the renderer.
    if (observer_id >= 0 && hooks.remove_pass_observer) {
        // The renderer is stilled before removal, for the same reason as when the observer was
        // added.
        if (hooks.pause_renderer) {
            hooks.pause_renderer();
        }
        // std::exchange resets the id to -1 so the observer cannot be removed twice.
        hooks.remove_pass_observer(std::exchange(observer_id, -1));
    }
}

const animation_camera_t* RenderAnimationDialog::camera() const
{
    const int row = camera_choice->GetSelection();
    // A selection of -1 (none) or one past the list gives null.
    return row >= 0 && row < int(cameras.size()) ? &cameras[row] : nullptr;
}

void RenderAnimationDialog::show_rows(wxChoice* choice, const std::vector<wxString>& labels, int selected)
{
    // Rewrites only the labels that changed, then sets the selection.
    for (unsigned row = 0; row < labels.size(); ++row) {
        if (choice->GetString(row) != labels[row]) {
            choice->SetString(row, labels[row]);
        }
    }
    choice->SetSelection(selected);
}

void RenderAnimationDialog::update_controls()
{
    // Both scene lists get every name; start selects the first and end the last. For example,
    // three scenes give start 0 and end 2.
    if (const animation_camera_t* selected = camera()) {
        const std::vector<wxString> names = scene_names(selected->params);
        start_choice->Clear();
        end_choice->Clear();
        for (const wxString& name : names) {
            start_choice->Append(name);
            end_choice->Append(name);
        }
        start_choice->SetSelection(0);
        end_choice->SetSelection(int(names.size()) - 1);
    }
    const choice_rows_t resolution = resolution_rows(resolution_texts, chosen.resolution);
    // The returned labels are kept, so the next call starts from the labels now on screen.
    resolution_texts = resolution.labels;
    show_rows(resolution_choice, resolution.labels, resolution.selected);
    const choice_rows_t quality = quality_rows(quality_texts, chosen.quality);
    quality_texts = quality.labels;
    show_rows(quality_choice, quality.labels, quality.selected);
    const choice_rows_t fps = fps_rows(fps_texts, chosen.fps);
    fps_texts = fps.labels;
    show_rows(fps_choice, fps.labels, fps.selected);
}

void RenderAnimationDialog::OnCameraChoice(wxCommandEvent&)
{
    // Deferred until the choice event has finished, so the scene lists are rebuilt after the new
    // selection has settled.
    CallAfter([this] { update_controls(); });
}

void RenderAnimationDialog::OnResolutionChoice(wxCommandEvent&)
{
    // at() throws for a selection outside the resolution table, such as -1.
    const resolution_t& row = animation_resolutions.at(resolution_choice->GetSelection());
    chosen.resolution = {row.width, row.height};
    // Written to the document at once, without a command.
    hooks.set_document_params({{"anim resolution", chosen.resolution}});
}

void RenderAnimationDialog::OnFpsChoice(wxCommandEvent&)
{
    chosen.fps = animation_frame_rates.at(fps_choice->GetSelection()).value;
    hooks.set_document_params({{"anim fps", chosen.fps}});
}

void RenderAnimationDialog::OnQualityChoice(wxCommandEvent&)
{
    const int row = quality_choice->GetSelection();
    // The last row stands for a custom quality: it opens the quality dialog and clamps the value
    // entered. The deferred update_controls shows the new value in the rows. If the dialog is
    // cancelled, the previous quality is written back unchanged.
    if (row == int(animation_qualities.size()) - 1) {
        QualityDialog dialog(this, int(chosen.quality));
        dialog.Centre(wxBOTH);
        if (dialog.ShowModal() == wxID_OK) {
            chosen.quality = float(clamp_custom_quality(dialog.get_quality()));
            CallAfter([this] { update_controls(); });
        }
    } else {
        chosen.quality = animation_qualities.at(row).value;
    }
    hooks.set_document_params({{"anim quality", chosen.quality}});
}

void RenderAnimationDialog::OnPreviewButton(wxCommandEvent&)
{
    const animation_camera_t* selected = camera();
    if (!selected) {
        return;
    }
    // restore is false because this dialog puts the settings back itself, when it closes.
    AnimationPreviewDialog preview(this, _("Preview"), document, selected->params, selected->path, start_choice->GetSelection(),
                                   end_choice->GetSelection(), chosen.resolution, chosen.fps, false, hooks.execute, hooks.clock);
    preview.Centre(wxBOTH);
    preview.Move(preview.GetPosition().x, above_display_bottom(*this, preview));
    // The dialog steps aside so the viewport is seen whole.
    const wxPoint place = GetPosition();
    // Moves off screen while the preview runs; the old position is restored afterwards.
    Move(-2000, -2000);
    preview.ShowModal();
    Move(place);
    // The dialog may come back minimised, so it is restored to normal.
    if (IsIconized()) {
        Iconize(false);
    }
}

void RenderAnimationDialog::OnRenderButton(wxCommandEvent&)
{
    const int start_scene = start_choice->GetSelection();
    const int end_scene = end_choice->GetSelection();
    // Equal scenes are refused too: the start must be strictly before the end.
    if (start_scene >= end_scene) {
        message_box(this, _("Please make sure the Start Scene is before the End Scene."), _("Warning"), wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }
    const animation_camera_t* selected = camera();
    if (!selected) {
        return;
    }
    animation_job_t job;
    job.camera = selected->params;
    // The span runs from the start scene's start time to the end scene's end time.
    job.start_time = scenix::camera_scene_time(job.camera, start_scene);
    job.end_time = scenix::camera_scene_end_time(job.camera, end_scene);
    job.fps = chosen.fps;
    job.quality = chosen.quality;
    job.resolution = chosen.resolution;
    job.encoder = encoder;
    // A span without a frame would leave a progress only Cancel can close.
    const std::int64_t frames = frame_count(job.start_time, job.end_time, job.fps);
    if (frames <= 0) {
        message_box(this, _("The chosen scenes are too short to hold a frame at this frame rate."), _("Warning"),
                    wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }
    if (frames > max_animation_frames) {
        message_box(this,
                    wxString::Format(_("The chosen scenes hold more than %lld frames at this frame rate."),
                                     static_cast<long long>(max_animation_frames)),
                    _("Warning"), wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }

    const wxString video = ".mp4";
    // The first filter is the video; the three image filters that follow write one file per frame.
    const auto file = choose_file({this, _("Save video as..."), hooks.videos_folder, "anim" + video,
                                   "Video (*" + video + ")|*" + video +
                                       "|Multiple JPEG Images (*.jpg)|*.jpg|Multiple PNG Images (*.png)|*.png"
                                       "|Multiple HDR Images (*.hdr)|*.hdr",
                                   wxFD_SAVE});
    if (!file) {
        return;
    }
    // The chosen name is converted through UTF-8, so non-ASCII paths survive.
    job.output = boost::filesystem::path(file->utf8_string());
    // Settled before anything renders: a failure leaves no file and opens no folder.
    if (const wxString problem = settle_animation_output(job.output, *encoder, job.resolution, job.fps); !problem.empty()) {
        message_box(this, problem, _("Error"), wxOK | wxICON_ERROR);
        return;
    }
    // Armed before the progress is published: a renderer still running (at a preview's time)
    // finishes passes until the settings command locks it, and none of them is frame 0.
    const std::uint64_t first_generation = taker->begin(job);

    ProgressDialog dialog(_("Rendering Animation"), "0%", 100, this, 7);
    place_progress(dialog);
    dialog.reset();
    // Publishing the progress dialog is what lets on_render_pass start working.
    progress = &dialog;
    try {
        // Switches to the render settings, marks the first frame's time as applied, and wakes any
        // render thread waiting for a turn. wait then blocks until the progress dialog ends.
        hooks.execute(saved_settings, render_settings(), render_flags);
        taker->time_applied(first_generation);
        give_gui_turn();
        dialog.wait();
    } catch (...) {
        give_gui_turn();
        hooks.pause_renderer();
        progress = nullptr;
        encoder->close();
        Move(home_position);
        throw;
    }
    // The dialog goes only once the render thread has left the renderer.
    give_gui_turn();
    hooks.pause_renderer();
    progress = nullptr;
    // The encoder is closed only if a video was opened.
    if (encoder->is_open()) {
        encoder->close();
    }
    // A bare file name opens the current folder.
    open_in_explorer(job.output.has_parent_path() ? job.output.parent_path() : boost::filesystem::path("."));
    // Deferred so the move happens after the current event is over; it captures the home position
    // as it is now.
    CallAfter([this, place = home_position] { Move(place); });
    if (const wxString failed = frame_failure_message(taker->failures()); !failed.empty()) {
        Move(home_position); // the box is centred on the dialog, which must be back on screen
        message_box(this, failed, _("Error"), wxOK | wxICON_ERROR);
    }
}

void RenderAnimationDialog::place_progress(ProgressDialog& dialog)
{
    dialog.Centre(wxBOTH);
    dialog.Move(dialog.GetPosition().x, above_display_bottom(*this, dialog));
    // Off screen, so the viewport shows the frames being rendered.
    home_position = GetPosition();
    Move(-2000, -2000);
}

plexo::any_map RenderAnimationDialog::render_settings() const
{
    const animation_camera_t* selected = camera();
    // A missing camera gives an empty sensor path.
    scenix::path_t sensor = selected ? selected->path : scenix::path_t{};
    if (!sensor.empty()) {
        sensor.pop_back(); // the camera's transform
    }
    const plexo::any_map renderer{
        {vorta::params::_resolution_, chosen.resolution},
        {vorta::params::_quality_, int(chosen.quality)},
        {vorta::params::_clamping_, 4.0f},
    };
    return {
        {"renderer", renderer},
        {"current sensor", scenix::path_to_any_vector(sensor)},
        {"current time", taker->time()},
        {"motion blur", true},
        {scenix::params::_shutter_speed_, 2.0f * chosen.fps},
    };
}

bool RenderAnimationDialog::on_render_pass(const std::shared_ptr<vorta::render_buffer_t>& buffer,
                                           const std::shared_ptr<vorta::render_stats_t>& stats)
{
    // With no render under way, every pass is ignored.
    ProgressDialog* dialog = progress.load();
    if (!dialog || !buffer || !stats) {
        return true;
    }
    // The counter is read before the checks, so a turn taken in the meantime ends the wait at
    // once.
    const std::uint64_t seen = gui_turns.load();
    if (!dialog->is_running() || taker->awaiting_time()) {
        // Nothing to take until the GUI thread has had its turn (the next frame's time, or
        // the end of the render): passes rendered meanwhile would be thrown away, and each
        // one finished at the quality target floods the GUI thread with events.
        wait_for_gui_turn(seen);
        return true;
    }
    // While cancelled, passes are not taken, and each one repeats the cancelled report.
    if (dialog->is_cancelled()) {
        dialog->update(-1, _("Cancelled"));
        return true;
    }
    // The taker decides whether this pass completes a frame, what to report, and whether a next
    // frame must be set up.
    const animation_frame_taker_t::pass_report_t report = taker->on_pass(*buffer, *stats);
    if (report.finished) {
        dialog->update(100, _("100% - Done"));
        return true;
    }
    // Only the last frame may make the report that closes the dialog.
    if (report.report && !dialog->update(std::min(report.percentage, 99), wxString(report.label))) {
        dialog->update(-1, _("Cancelled"));
        return true;
    }
    if (report.next_frame) {
        // The next frame's time is applied on the GUI thread; the generation lets the taker match
        // it to this frame.
        CallAfter([this, generation = report.generation] { next_frame(generation); });
        wait_for_gui_turn(seen);
    }
    return true;
}

void RenderAnimationDialog::wait_for_gui_turn(std::uint64_t seen)
{
    // Bounded: the GUI thread's next step locks the renderer, which waits for this pass.
    std::unique_lock lock(turn_mutex);
    // Waits for at most 50 ms, or until the counter moves past `seen`.
    turn_signal.wait_for(lock, std::chrono::milliseconds(50), [&] { return gui_turns.load() != seen; });
}

void RenderAnimationDialog::give_gui_turn()
{
    {
        std::lock_guard lock(turn_mutex);
        // Incremented under the mutex, so a waiter cannot check the counter and then miss the
        // notify.
        ++gui_turns;
    }
    turn_signal.notify_all();
}

void RenderAnimationDialog::next_frame(std::uint64_t generation)
{
    // The turn is given first, so a waiting render thread goes on even when the render has already
    // ended.
    give_gui_turn();
    if (!progress.load()) {
        return; // the render ended before the hand-over came
    }
    // Only the time changes, with lighter flags than the render switch.
    hooks.execute(saved_settings, {{"current time", taker->time()}}, time_flags);
    // Marks this generation's time as applied, which ends the taker's wait for a time.
    taker->time_applied(generation);
}

void RenderAnimationDialog::EndModal(int code)
{
    // Without a successful ShowModal there is no observer and nothing to put back.
    if (shown) {
        if (hooks.pause_renderer) {
            hooks.pause_renderer();
        }
        if (observer_id >= 0 && hooks.remove_pass_observer) {
            hooks.remove_pass_observer(std::exchange(observer_id, -1));
        }
        // Puts the saved settings back over the live document settings.
        hooks.execute(document, saved_settings, close_flags);
    }
    wxDialog::EndModal(code);
}

} // namespace app
