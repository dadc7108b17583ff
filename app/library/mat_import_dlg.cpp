/*
 * Builds the Import Materials dialog and runs the import. OnImport checks both folders and pauses
 * the main renderer if it was running. It then collects the texture images below the source,
 * groups them into sets and runs import_texture_sets_job behind a ProgressDialog. Finally it
 * refreshes the library thumbnails, resumes the renderer and reports the failures.
 */
#include "app/library/mat_import_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/materials/material_import.h"
#include "app/core/text/collect_files.h"
#include "app/core/text/display_text.h"
#include "app/core/text/import_formats.h"
#include "app/library/library.h"
#include "app/ui/button_room.h"
#include "app/ui/folder_chooser.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/progress_job_runner.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <boost/filesystem/operations.hpp>

#include <optional>
#include <vector>

namespace app {

namespace fs = boost::filesystem;

namespace {

fs::path text_path(const wxTextCtrl* text) { return fs::path(text->GetValue().utf8_string()); }

// An error while checking counts as a missing path.
bool path_exists(const fs::path& path)
{
    boost::system::error_code ec;
    return fs::exists(path, ec);
}

// The sets below `source`; a folder that cannot be walked ends the scan with a message.
std::optional<texture_sets_t> scan_texture_sets(const fs::path& source)
{
    // The texture extensions are copied element by element into std::strings, the form
    // collect_files takes.
    std::set<std::string> extensions;
    for (const auto& extension : texture_image_extensions)
        extensions.insert(std::string(extension.begin(), extension.end()));
    std::set<fs::path> files;
    try {
        // Any throw stops the whole scan: no sets and no import, only the message.
        collect_files(source, extensions, files);
    } catch (const std::exception& e) {
        message_box(_("Cannot read the source directory") + "\n" + display_text(e.what()), _("Error"), wxOK | wxICON_ERROR);
        return std::nullopt;
    }
    // The set hands the files over in sorted order without duplicates.
    return group_texture_sets({files.begin(), files.end()});
}

} // namespace

MatImportDlg::MatImportDlg(wxWindow* parent, const wxString& title, app_manager_t* app)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(500, -1), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX), m_app(app)
{
    const fs::path default_destination = app->get_path(path_key::usr_lib) / app->get_path(path_key::mat);

    // Three rows of label, field and button; row 1 and column 1 take the extra space.
    auto* grid = new wxFlexGridSizer(3, 3, 5, 5);
    grid->AddGrowableRow(1);
    grid->AddGrowableCol(1, 1);
    // Each folder button is bound here to the member handler passed in.
    const auto folder_button = [this](void (MatImportDlg::*handler)(wxCommandEvent&)) {
        auto* button = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(30, -1), wxBU_EXACTFIT);
        fit_button(*button, wxSize(30, -1));
        button->Bind(wxEVT_BUTTON, handler, this);
        return button;
    };

    grid->Add(new wxStaticText(this, wxID_ANY, _("Material Type")), 0, wxALIGN_CENTER_VERTICAL);
    m_type = new wxChoice(this, wxID_ANY);
    m_type->Append("Unreal Engine");
    m_type->SetSelection(0);
    grid->Add(m_type, 1, wxEXPAND);
    // An empty third cell keeps the grid's three columns aligned.
    grid->AddSpacer(0);

    grid->Add(new wxStaticText(this, wxID_ANY, _("Src Directory")), 0, wxALIGN_CENTER_VERTICAL);
    // The source field starts with a prompt text, not a path; OnImport reads its value as a path
    // like any other.
    m_source = new wxTextCtrl(this, wxID_ANY, _("Select source directory"), wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_source, 1, wxEXPAND);
    grid->Add(folder_button(&MatImportDlg::OnSrcDirectory));

    grid->Add(new wxStaticText(this, wxID_ANY, _("Dst Directory")), 0, wxALIGN_CENTER_VERTICAL);
    m_destination = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(default_destination.string()), wxDefaultPosition,
                                   wxSize(200, -1));
    grid->Add(m_destination, 1, wxEXPAND);
    grid->Add(folder_button(&MatImportDlg::OnDstDirectory));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(2);
    auto* import = new wxButton(this, wxID_ANY, _("Import"));
    import->Bind(wxEVT_BUTTON, &MatImportDlg::OnImport, this);
    buttons->Add(import);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_OK, _("Done")));
    buttons->AddStretchSpacer(2);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->AddSpacer(5);
    box->Add(grid, 0, wxEXPAND | wxALL, 5);
    box->Add(buttons, 0, wxEXPAND | wxALL, 5);
    box->AddSpacer(5);
    SetSizerAndFit(box);
    Layout();
}

void MatImportDlg::choose_into(wxTextCtrl* text, const wxString& title)
{
    // A cancelled chooser leaves the field as it was.
    if (const auto chosen = choose_folder({this, title, text->GetValue()}))
        text->SetValue(*chosen);
}

void MatImportDlg::OnSrcDirectory(wxCommandEvent&) { choose_into(m_source, _("Select source directory")); }
void MatImportDlg::OnDstDirectory(wxCommandEvent&) { choose_into(m_destination, _("Select destination directory")); }

void MatImportDlg::OnImport(wxCommandEvent&)
{
    const fs::path source = text_path(m_source);
    if (!path_exists(source)) {
        message_box(_("Please select a valid source directory"), _("Warning"), wxOK);
        return;
    }
    const fs::path destination = text_path(m_destination);
    if (!path_exists(destination)) {
        message_box(_("Please select a valid destination directory"), _("Warning"), wxOK);
        return;
    }
    // A missing renderer counts as paused, so it is neither paused nor resumed here.
    const bool was_paused = !m_app->renderer || m_app->renderer->is_paused();
    if (!was_paused)
        m_app->renderer->pause();

    std::vector<import_failure_t> failures;
    // When the scan fails, the job is skipped, but thumbnails are still refreshed and the renderer
    // resumed below.
    if (const auto sets = scan_texture_sets(source)) {
        const auto settings = material_import_settings_of(*m_app);
        // The progress dialog belongs to this dialog's parent when there is one, otherwise to this
        // dialog.
        ProgressDialog dialog(_("Importing materials..."), wxString(), 100, GetParent() ? GetParent() : static_cast<wxWindow*>(this), 7);
        dialog.CentreOnParent(wxBOTH);
        dialog_job_progress_t progress(dialog);
        // dialog_job_progress_t passes the job's progress on to the dialog; failures is filled by
        // reference.
        dialog.run([&] { failures = import_texture_sets_job(settings, *sets, source, destination, progress); });
    }
    if (m_app->library)
        m_app->library->update_thumbnails();
    // Only a renderer paused above is resumed.
    if (!was_paused)
        m_app->renderer->resume();
    // failures stays empty when the scan failed or the job reported none.
    report_import_failures(failures);
}

} // namespace app
