#pragma once

// Plays a camera animation in the main viewport before it is rendered: a time slider and
// previous-scene, pause/resume and next-scene buttons. The document renders at the
// preview's time with reduced settings; every change reaches the document as an
// unrecorded settings command through the sender the owner passes in (the main window's
// command execution in the program, a recorder in tests).

#include "app/core/animation/animation_preview_clock.h"
#include "plexo/any_map.h"
#include "scenix/path.h"
#include "scenix/path_node.h"
#include "scenix/vec.h"

#include <boost/any.hpp>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <vector>

class wxBitmapButton;

namespace ZantorisWidgets {
class ZantoSlider;
}

namespace app {

class app_manager_t;

// Executes a parameters command (old settings, new settings) with the command flags
// `flags`, without recording it for undo.
using settings_command_t = std::function<void(const plexo::any_map& old_settings, const plexo::any_map& new_settings, int flags)>;

class AnimationPreviewDialog : public wxDialog {
public:
    static constexpr int start_flags = 0x1333; // lock, busy cursor, selection dirty, resume, refresh
    static constexpr int time_flags = 0x101;   // lock and unlock, no long-render question
    static constexpr int restore_flags = 0x133;
    static constexpr int slider_range = 1000;
    static constexpr int timer_period_ms = 33;

    AnimationPreviewDialog(wxWindow* parent, const wxString& title, app_manager_t* app, const scenix::path_node_ptr& camera,
                           int start_scene, int end_scene, const scenix::math::vec<int, 2>& resolution, float fps,
                           bool restore_on_close, settings_command_t send, animation_preview_clock_t::clock_t now = {});
    // The same from the camera's parameters and path; `document` is the live document
    // settings map, read when the dialog opens and closes.
    AnimationPreviewDialog(wxWindow* parent, const wxString& title, const plexo::any_map& document,
                           const plexo::any_map& camera_params, const scenix::path_t& camera_path, int start_scene,
                           int end_scene, const scenix::math::vec<int, 2>& resolution, float fps, bool restore_on_close,
                           settings_command_t send, animation_preview_clock_t::clock_t now = {});
    ~AnimationPreviewDialog() override;

    void EndModal(int code) override;

    virtual void OnThumbTrack(wxScrollEvent& event);
    virtual void OnThumbRelease(wxScrollEvent& event);
    void OnPreviousScene(wxCommandEvent& event);
    void OnPauseResume(wxCommandEvent& event);
    void OnNextScene(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    const animation_preview_clock_t& clock() const { return preview; }

    // Read by the owner and tests.
    ZantorisWidgets::ZantoSlider* slider = nullptr;
    wxBitmapButton* previous_button = nullptr;
    wxBitmapButton* pause_button = nullptr;
    wxBitmapButton* next_button = nullptr;
    wxBitmap pause_bitmap;
    wxBitmap resume_bitmap;
    wxTimer timer;

private:
    void build(wxWindow* parent);
    void StartPreview();
    void UpdateControls();
    void UpdateTime();

    const plexo::any_map& document;
    std::vector<boost::any> sensor_path;
    scenix::math::vec<int, 2> resolution;
    float fps;
    bool restore_on_close;
    settings_command_t send;
    animation_preview_clock_t preview;
    plexo::any_map saved_settings;
};

} // namespace app
