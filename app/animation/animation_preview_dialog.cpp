/*
 * Drives a live preview of a camera animation. The dialog builds a time slider and three icon
 * buttons, and passes every user action and timer tick to an animation_preview_clock_t, which owns
 * the playback time and the scene span. After each change, UpdateTime copies the clock's text and
 * position into the slider and sends the current time to the document through the injected
 * settings command. StartPreview first sends the preview renderer settings, with the saved
 * switched settings as the old side, then starts a repeating timer. Pausing stops the timer;
 * EndModal stops it too and, only when restore_on_close is set, sends the saved settings back over
 * the live document settings.
 */
#include "app/animation/animation_preview_dialog.h"

#include "app/core/animation/animation_settings.h"
#include "app/core/application/app_manager.h"
#include "app/core/document/param_access.h"
#include "app/ui/fit_dialog.h"
#include "app/ui/shape_painter.h"
#include "app/ui/zanto_slider.h"
#include "render_api/params.h"
#include "render_api/render_stats.h"
#include "scenix/params.h"

#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace app {

namespace {

constexpr int icon_size = 32;

enum class icon_shape { previous, pause, resume, next };

// The button icons, drawn in `colour` on a transparent 32 × 32 bitmap.
wxBitmap make_icon(icon_shape shape, const wxColour& colour)
{
    // The image gets an alpha channel set fully to zero, so only the painted shapes are opaque and
    // the button background shows through everywhere else.
    wxImage image(icon_size, icon_size);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), icon_size * icon_size, 0);
    // The second argument asks for a 32-bit bitmap, which keeps the alpha channel of the
    // transparent image.
    wxBitmap bitmap(image, 32);
    {
        // The memory DC lives in its own scope so it lets go of the bitmap before the bitmap is
        // returned.
        wxMemoryDC dc(bitmap);
        ZantorisWidgets::shape_painter paint(dc);
        switch (shape) {
        case icon_shape::previous:
            paint.rectangle(colour, 6, 8, 4, 16);
            paint.polygon(colour, {wxPoint(26, 8), wxPoint(26, 24), wxPoint(11, 16)});
            break;
        case icon_shape::pause:
            paint.rectangle(colour, 9, 8, 5, 16);
            paint.rectangle(colour, 18, 8, 5, 16);
            break;
        case icon_shape::resume:
            paint.polygon(colour, {wxPoint(10, 7), wxPoint(10, 25), wxPoint(25, 16)});
            break;
        case icon_shape::next:
            paint.polygon(colour, {wxPoint(6, 8), wxPoint(6, 24), wxPoint(21, 16)});
            paint.rectangle(colour, 22, 8, 4, 16);
            break;
        }
    }
    return bitmap;
}

// A null camera yields an empty parameter map, so the delegating constructor still has something
// to pass on.
plexo::any_map camera_params_of(const scenix::path_node_ptr& camera)
{
    return camera ? contents_of(camera->get_params()) : plexo::any_map();
}

// A null camera yields an empty path, which leaves the sensor path empty as well.
scenix::path_t path_of(const scenix::path_node_ptr& camera)
{
    return camera ? camera->get_path() : scenix::path_t();
}

std::int64_t steady_clock_now()
{
    return vorta::steady_now_ns();
}

} // namespace

// Unpacks the camera node and the app's document settings, then delegates to the map-based
// constructor, which the tests can call without an app.
AnimationPreviewDialog::AnimationPreviewDialog(wxWindow* parent, const wxString& title, app_manager_t* app,
                                               const scenix::path_node_ptr& camera, int start_scene, int end_scene,
                                               const scenix::math::vec<int, 2>& size, float rate, bool restore,
                                               settings_command_t sender, animation_preview_clock_t::clock_t now)
    : AnimationPreviewDialog(parent, title, app->document_settings, camera_params_of(camera), path_of(camera), start_scene,
                             end_scene, size, rate, restore, std::move(sender), std::move(now))
{
}

AnimationPreviewDialog::AnimationPreviewDialog(wxWindow* parent, const wxString& title, const plexo::any_map& document_settings,
                                               const plexo::any_map& camera_params, const scenix::path_t& camera_path,
                                               int start_scene, int end_scene, const scenix::math::vec<int, 2>& size,
                                               float rate, bool restore, settings_command_t sender,
                                               animation_preview_clock_t::clock_t now)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      document(document_settings), resolution(size), fps(rate), restore_on_close(restore), send(std::move(sender)),
      preview(camera_params, start_scene, end_scene, now ? std::move(now) : steady_clock_now)
{
    // Makes this dialog the timer's owner, so its wxEVT_TIMER events reach the OnTimer binding
    // made in build.
    timer.SetOwner(this);
    // The renderer's camera is the camera node's parent: the path without its last name.
    scenix::path_t sensor = camera_path;
    // An empty camera path stays empty rather than popping past the front.
    if (!sensor.empty()) {
        sensor.pop_back();
    }
    sensor_path = scenix::path_to_any_vector(sensor);
    // build must run before UpdateControls and StartPreview, because both of them use the slider
    // and the pause button it creates.
    build(parent);
    UpdateControls();
    // A project that lacks one of the five settings gets the document defaults back.
    saved_settings = save_switched_settings(document);
    // Runs after saved_settings is filled, because the start command sends those saved settings as
    // its old side.
    StartPreview();
}

AnimationPreviewDialog::~AnimationPreviewDialog()
{
    // Stops the timer so that no tick arrives while the dialog is being destroyed.
    timer.Stop();
}

void AnimationPreviewDialog::build(wxWindow* parent)
{
    const wxWindow* font_source = parent ? parent : this;
    // The height of one text line sizes the slider to twice that height.
    const int h = font_source->GetTextExtent("0").GetHeight();
    SetMinSize(wxSize(1000, -1));
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    const wxColour background = GetBackgroundColour();
    // Picks the icon colour from the average brightness of the background: for example, a
    // background of (30, 30, 30) averages 30, which is below 100, so it gets light icons of (240,
    // 240, 240).
    const int average = (background.Red() + background.Green() + background.Blue()) / 3;
    const wxColour icon_colour = average < 100 ? wxColour(240, 240, 240) : wxColour(110, 110, 110);

    slider = new ZantorisWidgets::ZantoSlider(this, wxID_ANY, 50, 0, slider_range, wxDefaultPosition, wxSize(-1, 2 * h),
                                              wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    slider->SetThumbStyle(1);
    // The slider starts at zero and shows 0s until the first UpdateTime replaces both.
    slider->SetValue(0);
    slider->SetText("0s");
    slider->SetThumbSize(wxSize(16, 16));
    column->Add(slider, 0, wxEXPAND | wxALL, 5);

    // The pause and resume bitmaps are kept as members because the one pause button swaps between
    // them as playback changes.
    pause_bitmap = make_icon(icon_shape::pause, icon_colour);
    resume_bitmap = make_icon(icon_shape::resume, icon_colour);
    auto make_button = [this](const wxBitmap& bitmap, const wxString& tooltip) {
        auto* button = new wxBitmapButton(this, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
        button->SetToolTip(tooltip);
        return button;
    };
    previous_button = make_button(make_icon(icon_shape::previous, icon_colour), _("Previous Scene"));
    pause_button = make_button(pause_bitmap, _("Pause/Resume Preview"));
    next_button = make_button(make_icon(icon_shape::next, icon_colour), _("Next Scene"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer(1);
    row->Add(previous_button, 0, wxEXPAND, 0);
    row->AddSpacer(10);
    row->Add(pause_button, 0, wxEXPAND, 0);
    row->AddSpacer(10);
    row->Add(next_button, 0, wxEXPAND, 0);
    row->AddStretchSpacer(1);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
    fit_dialog(*this);
    Layout();

    // Dragging and releasing the thumb go to separate handlers, so the clock can tell a drag in
    // progress from a finished seek.
    slider->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) { OnThumbTrack(event); });
    slider->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent& event) { OnThumbRelease(event); });
    Bind(wxEVT_TIMER, &AnimationPreviewDialog::OnTimer, this);
    previous_button->Bind(wxEVT_BUTTON, &AnimationPreviewDialog::OnPreviousScene, this);
    pause_button->Bind(wxEVT_BUTTON, &AnimationPreviewDialog::OnPauseResume, this);
    next_button->Bind(wxEVT_BUTTON, &AnimationPreviewDialog::OnNextScene, this);
}

void AnimationPreviewDialog::StartPreview()
{
    // Returns early when the clock is already playing, so no second start command is sent and the
    // timer is not restarted.
    if (preview.playing()) {
        return;
    }
    preview.play();
    pause_button->SetBitmap(pause_bitmap);
    UpdateTime();
    const plexo::any_map renderer{
        {vorta::params::_resolution_, resolution},
        {vorta::params::_quality_, 4},
        {vorta::params::_clamping_, 2.0f},
    };
    const plexo::any_map settings{
        {"renderer", renderer},
        {"current sensor", sensor_path},
        {"current time", preview.time()},
        {"motion blur", true},
        {scenix::params::_shutter_speed_, 2.0f * fps},
    };
    // The full preview settings go out once per start; after that, UpdateTime sends only the time.
    send(saved_settings, settings, start_flags);
    timer.Start(timer_period_ms, wxTIMER_CONTINUOUS);
}

void AnimationPreviewDialog::UpdateTime()
{
    slider->SetText(preview.slider_text());
    // The clock maps its time onto the slider's span: with the slider running from 0 to 1000, the
    // span is 1000.
    slider->SetValue(preview.slider_value(slider->max - slider->min));
    // Each update sends only the current time, with the lighter time flags.
    send(saved_settings, plexo::any_map{{"current time", preview.time()}}, time_flags);
}

void AnimationPreviewDialog::UpdateControls()
{
    pause_button->SetBitmap(preview.playing() ? pause_bitmap : resume_bitmap);
    UpdateTime();
}

void AnimationPreviewDialog::OnTimer(wxTimerEvent&)
{
    // tick reports whether the time moved, so a tick that changes nothing causes no slider update
    // and no command.
    if (preview.tick()) {
        UpdateTime();
    }
}

void AnimationPreviewDialog::OnThumbTrack(wxScrollEvent&)
{
    // The clock turns the thumb position into a time using the same span that slider_value uses,
    // so the two mappings agree.
    preview.thumb_track(slider->value, slider->max - slider->min);
    UpdateTime();
}

void AnimationPreviewDialog::OnThumbRelease(wxScrollEvent&)
{
    preview.thumb_release(slider->value, slider->max - slider->min);
    UpdateTime();
}

void AnimationPreviewDialog::OnNextScene(wxCommandEvent&)
{
    preview.next_scene();
    UpdateTime();
}

void AnimationPreviewDialog::OnPreviousScene(wxCommandEvent&)
{
    preview.previous_scene();
    UpdateTime();
}

void AnimationPreviewDialog::OnPauseResume(wxCommandEvent&)
{
    // Pausing stops the timer so no ticks advance the time. Resuming goes through StartPreview,
    // which resends the full settings and restarts the timer.
    if (preview.playing()) {
        preview.pause();
        timer.Stop();
        pause_button->SetBitmap(resume_bitmap);
        UpdateTime();
    } else {
        StartPreview();
    }
}

void AnimationPreviewDialog::EndModal(int code)
{
    timer.Stop();
    // Restores by sending the live document as the old side and the saved settings as the new
    // side.
    if (restore_on_close) {
        send(document, saved_settings, restore_flags);
    }
    // The timer is stopped before the base class closes the modal loop, so no tick runs after the
    // dialog has ended.
    wxDialog::EndModal(code);
}

} // namespace app
