// Tools > Save Selected Assets, Save Selected Materials and Create Materials: parts of the
// open scene written into the user library, and the preset materials.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/assets/save_assets_job.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/library/mat_create_dlg.h"
#include "app/library/save_materials_job.h"
#include "app/main_frame/library_destination.h"
#include "app/main_frame/pause_guard.h"
#include "app/ui/folder_chooser.h"
#include "app/ui/progress_job_runner.h"

#include "scenix/path.h"

#include <wx/intl.h>

#include <optional>

namespace app {

namespace fs = boost::filesystem;

namespace {

// Library page indices passed to show_in_library.
constexpr int materials_page = 0;
constexpr int assets_page = 3;

} // namespace

// Saves the selected assets into a chosen user-library folder. It stops with an error when nothing
// is selected, and silently when the chooser is cancelled.
void MainFrame::OnSaveAsset(wxCommandEvent&)
{
    app_manager_t& app = *application;
    // A local copy of the set, so the job iterates a fixed list.
    const std::set<scenix::path_node_ptr> assets = app.selected_assets;
    if (assets.empty()) {
        message_box(_("No asset selected. You can select assets by Alt + Left Mouse Click in the Viewport or by Left Mouse Click in the "
                      "Outliner."),
                    _("Error"), wxOK | wxICON_ERROR);
        return;
    }
    const auto folder = choose_library_destination(this, app.get_path(path_key::usr_lib) / app.get_path(path_key::ast));
    if (!folder)
        return;
    // The renderer stays paused for the rest of the function, including the library refresh.
    pause_guard paused(app.renderer.get(), [this] { update_render_mode_menu(); });
    make_cancellable_dialog_runner(this)(_("Saving Assets...").utf8_string(), "",
                                         [&](job_progress_t& dialog) { save_assets_job(app, assets, *folder, dialog); });
    show_in_library(app.library, assets_page, *folder);
}

// Collects the materials of the selected geometry instances and renders each one into the chosen
// folder. It reports items that could not be saved after the dialog and the pause have ended.
void MainFrame::OnSaveMaterial(wxCommandEvent&)
{
    app_manager_t& app = *application;
    const material_list_t materials = selected_material_list(app.selected_geometry_instances);
    if (materials.empty()) {
        message_box(_("No material selected. Please select at least one material."), _("Error"), wxOK | wxICON_ERROR);
        return;
    }
    const auto folder = choose_library_destination(this, app.get_path(path_key::usr_lib) / app.get_path(path_key::mat));
    if (!folder)
        return;
    std::vector<item_failure_t> failures;
    {
        pause_guard paused(app.renderer.get(), [this] { update_render_mode_menu(); });
        // Everything the job needs to write a material and render its preview: scene, device,
        // folder, preview size, passes and thumbnail quality.
        const material_save_target_t target{app.scene_graph, app.device, *folder, {app.preview_width, app.preview_height},
                                            app.preview_passes, app.thumbnail_quality};
        make_cancellable_dialog_runner(this)(_("Creating materials...").utf8_string(), "", [&](job_progress_t& dialog) {
            failures = save_materials_job(target, materials, dialog);
        });
        show_in_library(app.library, materials_page, *folder);
    }
    // Only failures are reported. A clean run ends with the library page shown.
    if (!failures.empty())
        message_box(display_text(failure_report(_("Some materials could not be saved:").utf8_string(), failures)), _("Error"),
                    wxOK | wxICON_ERROR);
}

// The dialog does its own work while modal.
void MainFrame::OnCreateMaterials(wxCommandEvent&)
{
    MatCreateDlg dialog(this, _("Create Materials"), application);
    dialog.CentreOnParent(wxBOTH);
    dialog.ShowModal();
}

} // namespace app
