#pragma once

// Tools > Create Materials: the user picks a destination folder and presses "Create"; the
// preset materials are then written into their category folders below it, with rendered
// previews, behind a progress dialog while the main renderer rests.

#include "app/core/jobs/job_progress.h"
#include "app/library/material_presets.h"

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxTextCtrl;

namespace app {

class app_manager_t;

class MatCreateDlg : public wxDialog {
public:
    MatCreateDlg(wxWindow* parent, const wxString& title, app_manager_t* app);

    wxTextCtrl* destination_ctrl() const { return destination; }
    const std::vector<material_preset>& presets() const { return preset_list; }

    // The preview settings of the application: device, base folders (with the resource
    // images), thumbnail size, preview passes and JPEG quality.
    preset_render_t render_settings() const;

    // How the creation job is shown: by default behind a cancellable progress dialog over
    // the main window; tests may run it another way.
    cancellable_job_runner_t run_job;

private:
    void OnChoose(wxCommandEvent& event);
    void OnCreate(wxCommandEvent& event);

    app_manager_t* app;
    wxTextCtrl* destination = nullptr;
    std::vector<material_preset> preset_list;
};

} // namespace app
