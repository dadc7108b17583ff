// Tools-menu imports that fill the user library from a folder of files (backgrounds,
// environments, materials from images or IES profiles) and the texture-set importer.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/materials/folder_copy_job.h"
#include "app/core/materials/material_import.h"
#include "app/core/text/collect_files.h"
#include "app/core/text/display_text.h"
#include "app/core/text/import_formats.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/library/mat_import_dlg.h"
#include "app/main_frame/library_destination.h"
#include "app/main_frame/pause_guard.h"
#include "app/ui/folder_chooser.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/progress_job_runner.h"

#include "scenix/path.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace app {

namespace fs = boost::filesystem;

// One of the Tools-menu folder imports: what it collects, where it goes and the job.
struct folder_import_t {
    // Held by reference, like extensions: each instance lives only for the import_library_folder
    // call it is built for.
    const plexo::ustring& kind;               // folder key of the library kind
    const std::set<std::string>& extensions;
    wxString source_message;
    // Title of the progress dialog.
    wxString title;
    // Index of the library page shown once the job ends.
    int page;
    // The dialog's range and the job run behind it.
    std::function<std::int64_t(std::size_t files)> range;
    // Returns the items that failed, for one message after the dialog.
    std::function<std::vector<import_failure_t>(const std::set<fs::path>& files, const fs::path& source,
                                                const fs::path& destination, job_progress_t& dialog)>
        job;
};

namespace {

// Library page indices passed to show_in_library.
enum library_page_index { materials_page = 0, environments_page = 1, backgrounds_page = 2 };

} // namespace

// Runs three steps in order: pick a source folder, pick a destination (defaulting to the user
// library's folder for the kind), then collect files with the import's extensions. Cancelling
// either chooser, or finding no files, returns silently. Otherwise it runs the job under a
// progress dialog and shows the destination page.
void MainFrame::import_library_folder(const folder_import_t& import)
{
    app_manager_t& app = *application;
    const auto source = choose_folder({this, import.source_message, wxString()});
    if (!source)
        return;
    const fs::path default_destination = app.get_path(path_key::usr_lib) / app.get_path(import.kind);
    const auto chosen = choose_library_destination(this, default_destination);
    if (!chosen)
        return;
    const fs::path& destination = *chosen;
    const fs::path source_folder(source->utf8_string());
    std::set<fs::path> files;
    try {
        // A folder that cannot be read is reported once, and nothing is imported.
        collect_files(source_folder, import.extensions, files);
    } catch (const std::exception& e) {
        message_box(_("Cannot read the source folder") + "\n" + display_text(e.what()), _("Error"), wxOK | wxICON_ERROR);
        return;
    }
    if (files.empty())
        return;
    std::vector<import_failure_t> failures;
    {
        pause_guard paused(app.renderer.get(), [this] { update_render_mode_menu(); });
        // The range comes from the import, as a percentage scale or one step per file.
        ProgressDialog dialog(import.title, wxString(), import.range(files.size()), this, 7);
        dialog.CentreOnParent(wxBOTH);
        dialog_job_progress_t progress(dialog);
        // Failures are written by reference from inside the job.
        dialog.run([&] { failures = import.job(files, source_folder, destination, progress); });
        show_in_library(app.library, import.page, destination);
    }
    // All failed items appear in one message after the dialog has closed.
    report_import_failures(failures);
}

namespace {

// The range is fixed at 100 whatever the file count. The settings are read once, when the import
// is built, and captured by value for the job.
folder_import_t material_import(const std::set<std::string>& extensions, const wxString& message, app_manager_t& app,
                                file_importer_t importer)
{
    const auto settings = material_import_settings_of(app);
    return {path_key::mat,
            extensions,
            message,
            _("Creating materials..."),
            materials_page,
            [](std::size_t) { return std::int64_t(100); },
            [settings, importer](const std::set<fs::path>& files, const fs::path& source, const fs::path& destination,
                                 job_progress_t& dialog) {
                return import_material_files_job(settings, importer, files, source, destination, dialog);
            }};
}

// One progress step per file. For example, 40 images give a range of 40.
folder_import_t image_copy_import(const plexo::ustring& kind, const wxString& title, int page)
{
    return {kind,
            image_import_extensions,
            _("Select the folder containing the images to import"),
            title,
            page,
            [](std::size_t files) { return std::int64_t(files); },
            [](const std::set<fs::path>& files, const fs::path& source, const fs::path& destination, job_progress_t& dialog) {
                // The copy job names the files it could not copy itself.
                copy_files_job(files, source, destination, dialog);
                // Returns no failures, because copy_files_job reports its own.
                return std::vector<import_failure_t>();
            }};
}

} // namespace

void MainFrame::OnImportMaterialFromImage(wxCommandEvent&)
{
    import_library_folder(material_import(image_import_extensions, _("Select the folder containing the images to import"),
                                          *application, import_material_from_image));
}

void MainFrame::OnImportMaterialFromIES(wxCommandEvent&)
{
    import_library_folder(material_import(ies_import_extensions, _("Select the folder containing the IES profiles to import"),
                                          *application, import_material_from_ies));
}

void MainFrame::OnImportEnvironment(wxCommandEvent&)
{
    import_library_folder(image_copy_import(path_key::env, _("Importing environments..."), environments_page));
}

void MainFrame::OnImportBackground(wxCommandEvent&)
{
    import_library_folder(image_copy_import(path_key::bkg, _("Importing backgrounds..."), backgrounds_page));
}

// The dialog does its own work while modal. Nothing is read back from it here.
void MainFrame::OnImportMaterials(wxCommandEvent&)
{
    MatImportDlg dialog(this, "Import Materials", application);
    dialog.CentreOnParent(wxBOTH);
    dialog.ShowModal();
}

} // namespace app
