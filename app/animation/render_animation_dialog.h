#pragma once

// The animation dialog: chooses a camera with at least two scenes, the span from a start
// to an end scene, and the resolution, quality and frame rate of the animation; opens the
// preview. The three animation settings are written to the document at once on every
// choice; the five settings a preview or render switches are put back when it closes.
// The document is reached through hooks (the main window's command execution and the
// renderer's pause in the program, recorders in tests).
//
// Render: the document's own renderer renders the animation. The dialog switches its
// settings to the animation's, then sits in a modal progress dialog while its pass
// observer takes the frames on the render thread; after each frame the next frame's time
// is applied on the GUI thread. Afterwards the renderer is paused, a video is closed, the
// output folder opens and failed frames are reported.

#include "app/animation/animation_preview_dialog.h"
#include "app/core/animation/animation_cameras.h"
#include "app/core/animation/animation_frame_taker.h"
#include "app/core/animation/animation_settings.h"
#include "plexo/any_map.h"
#include "render_api/i_renderer.h"
#include "scenix/path.h"

#include <wx/dialog.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class wxButton;
class wxChoice;

namespace app {

class ProgressDialog;

struct animation_dialog_hooks_t {
    settings_command_t execute;                                // unrecorded settings command
    std::function<void(const plexo::any_map&)> set_document_params; // stored at once, no command
    std::function<void()> pause_renderer;                      // renderer still, render thread outside
    std::function<int(vorta::pass_observer_t)> add_pass_observer; // on the document's renderer; its id
    std::function<void(int)> remove_pass_observer;
    animation_frame_taker_t::compute_images_t compute_images;  // the render buffer as the two images
    animation_frame_taker_t::frame_writer_t write_frame;       // one image file; the image writer when empty
    wxString videos_folder;                                    // where the save dialog starts
    animation_preview_clock_t::clock_t clock;                  // for the preview; steady clock when empty
    std::function<plexo::any_map()> renderer_in_force;        // the renderer's resolution, quality, clamping
};

class RenderAnimationDialog : public wxDialog {
public:
    static constexpr int close_flags = 0x1333;

    // `document` is the live document settings map; `cameras` the cameras with at least two
    // scenes; `current_camera` the path of the document's camera node.
    RenderAnimationDialog(wxWindow* parent, const plexo::any_map& document, std::vector<animation_camera_t> cameras,
                          const scenix::path_t& current_camera, animation_dialog_hooks_t hooks);

    // Without a camera: the warning and wxID_CANCEL, nothing changed.
    ~RenderAnimationDialog() override;

    int ShowModal() override;
    void EndModal(int code) override;

    void update_controls();
    void OnCameraChoice(wxCommandEvent& event);
    void OnResolutionChoice(wxCommandEvent& event);
    void OnQualityChoice(wxCommandEvent& event);
    void OnFpsChoice(wxCommandEvent& event);
    void OnPreviewButton(wxCommandEvent& event);
    void OnRenderButton(wxCommandEvent& event);
    // The pass observer (render thread); always true.
    bool on_render_pass(const std::shared_ptr<vorta::render_buffer_t>& buffer,
                        const std::shared_ptr<vorta::render_stats_t>& stats);
    // Applies the time of the frame `generation` to the document (GUI thread).
    void next_frame(std::uint64_t generation);

    const animation_settings_t& settings() const { return chosen; }
    const animation_camera_t* camera() const;

    wxChoice* camera_choice = nullptr;
    wxChoice* start_choice = nullptr;
    wxChoice* end_choice = nullptr;
    wxChoice* resolution_choice = nullptr;
    wxChoice* quality_choice = nullptr;
    wxChoice* fps_choice = nullptr;
    wxButton* preview_button = nullptr;
    wxButton* render_button = nullptr;

private:
    void build();
    // Puts the progress dialog above the bottom of the display and this dialog off screen.
    void place_progress(ProgressDialog& dialog);
    plexo::any_map render_settings() const;
    // The render thread waits (briefly) until the GUI thread has taken a turn since `seen`.
    void wait_for_gui_turn(std::uint64_t seen);
    void give_gui_turn();
    static void show_rows(wxChoice* choice, const std::vector<wxString>& labels, int selected);

    const plexo::any_map& document;
    std::vector<animation_camera_t> cameras;
    scenix::path_t current_camera;
    animation_dialog_hooks_t hooks;
    animation_settings_t chosen;
    plexo::any_map saved_settings;
    std::vector<wxString> resolution_texts;
    std::vector<wxString> quality_texts;
    std::vector<wxString> fps_texts;
    bool shown = false;
    int observer_id = -1;
    std::shared_ptr<av_encoder_t> encoder = std::make_shared<av_encoder_t>();
    std::unique_ptr<animation_frame_taker_t> taker;
    // The progress of a render under way; null otherwise. Read by the render thread.
    std::atomic<ProgressDialog*> progress{nullptr};
    wxPoint home_position;
    std::mutex turn_mutex;
    std::condition_variable turn_signal;
    std::atomic<std::uint64_t> gui_turns{0};
};

} // namespace app
