#pragma once

// The animation dialog: chooses a camera with at least two scenes, the span from a start
// to an end scene, and the resolution, quality and frame rate of the animation; opens the
// preview. The three animation settings are written to the document at once on every
// choice; the five settings a preview or render switches are put back when it closes.
// The document is reached through hooks (the main window's command execution and the
// renderer's pause in the program, recorders in tests).

#include "app/animation/animation_preview_dialog.h"
#include "app/core/animation_cameras.h"
#include "app/core/animation_settings.h"
#include "plexo/any_map.h"
#include "scenix/path.h"

#include <wx/dialog.h>

#include <functional>
#include <vector>

class wxButton;
class wxChoice;

namespace app {

struct animation_dialog_hooks_t {
    settings_command_t execute;                                // unrecorded settings command
    std::function<void(const plexo::any_map&)> set_document_params; // stored at once, no command
    std::function<void()> pause_renderer;                      // renderer still, render thread outside
    std::function<void()> release_renderer;                    // the pass observer goes
    animation_preview_clock_t::clock_t clock;                  // for the preview; steady clock when empty
};

class RenderAnimationDialog : public wxDialog {
public:
    static constexpr int close_flags = 0x1333;

    // `document` is the live document settings map; `cameras` the cameras with at least two
    // scenes; `current_camera` the path of the document's camera node.
    RenderAnimationDialog(wxWindow* parent, const plexo::any_map& document, std::vector<animation_camera_t> cameras,
                          const scenix::path_t& current_camera, animation_dialog_hooks_t hooks);

    // Without a camera: the warning and wxID_CANCEL, nothing changed.
    int ShowModal() override;
    void EndModal(int code) override;

    void update_controls();
    void OnCameraChoice(wxCommandEvent& event);
    void OnResolutionChoice(wxCommandEvent& event);
    void OnQualityChoice(wxCommandEvent& event);
    void OnFpsChoice(wxCommandEvent& event);
    void OnPreviewButton(wxCommandEvent& event);
    void OnRenderButton(wxCommandEvent& event);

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
};

} // namespace app
