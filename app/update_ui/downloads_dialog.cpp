/*
 * Edits the four update addresses in a modal dialog. The constructor fills one labelled text field
 * per address, addresses() reads them back trimmed, and OK runs check_update_addresses on them
 * before the dialog may close. edit_update_settings reads the addresses from a settings map, shows
 * the dialog and writes them back only on OK. edit_download_settings then hands the stored values
 * to the shared HTTP client and the update manager, when those exist.
 */
#include "app/update_ui/downloads_dialog.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"
#include "app/update/http_client.h"
#include "app/update/update_manager.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace app {
namespace {

// Starting width in pixels of each text field. The height is left at the default (-1), and column
// 1 grows with the dialog.
constexpr int field_width = 420;

// Trims whitespace from the right (Trim(true)) and then the left (Trim(false)) before converting
// to UTF-8, so " a b " is stored as "a b".
std::string field_text(const wxTextCtrl* field)
{
    wxString text = field->GetValue();
    text.Trim(true).Trim(false);
    return text.utf8_string();
}

} // namespace

DownloadsDialog::DownloadsDialog(wxWindow* parent, const update_addresses_t& addresses)
    : wxDialog(parent, wxID_ANY, _("Downloads"))
{
    // Three columns: label, field and an optional extra control. A row with no extra control gets
    // a zero spacer, so every row fills all three cells and the rows stay aligned.
    auto* grid = new wxFlexGridSizer(3, wxSize(5, 5));
    grid->AddGrowableCol(1);
    // Adds one row and returns its text field, which the caller keeps as a member. The field shows
    // the stored value through display_text.
    auto add_row = [&](const wxString& label, const std::string& value, wxWindow* extra) {
        auto* field = new wxTextCtrl(this, wxID_ANY, display_text(value), wxDefaultPosition,
                                     wxSize(field_width, -1));
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
        if (extra)
            grid->Add(extra, 0, wxALIGN_CENTER_VERTICAL);
        else
            grid->AddSpacer(0);
        return field;
    };
    m_list = add_row(_("Release list address"), addresses.release_list_url, nullptr);
    m_page = add_row(_("Release page address"), addresses.release_page_url, nullptr);
    // Made before its row so add_row can place it in the third cell of the certificate row.
    auto* browse = new wxButton(this, wxID_ANY, _("Browse..."));
    m_ca_file = add_row(_("Certificate authorities file"), addresses.ca_file, browse);
    m_packages = add_row(_("Standard library package list address"), addresses.package_list_url, nullptr);
    m_list->SetHint("https://");
    m_page->SetHint("https://");
    m_packages->SetHint("https://");
    m_ca_file->SetHint(_("the system's"));
    browse->Bind(wxEVT_BUTTON, &DownloadsDialog::OnBrowse, this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // Binding OK to OnOk runs the check in place of the default close. The handler never skips the
    // event, so the dialog ends only through its EndModal. Cancel keeps the standard behaviour.
    Bind(wxEVT_BUTTON, &DownloadsDialog::OnOk, this, wxID_OK);
}

update_addresses_t DownloadsDialog::addresses() const
{
    // The brace order must follow update_addresses_t's member order: release list, release page,
    // CA file, package list.
    return {field_text(m_list), field_text(m_page), field_text(m_ca_file), field_text(m_packages)};
}

void DownloadsDialog::OnBrowse(wxCommandEvent&)
{
    // The filter offers PEM files (.pem, .crt) first, then any file, and the chosen file must
    // exist. On cancel the field keeps its text.
    wxFileDialog dialog(this, _("Certificate authorities file"), wxEmptyString, wxEmptyString,
                        "PEM (*.pem;*.crt)|*.pem;*.crt|*|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        m_ca_file->SetValue(dialog.GetPath());
}

void DownloadsDialog::OnOk(wxCommandEvent&)
{
    // An empty reason means the addresses can be stored. Any other text is shown as a warning, and
    // the dialog stays open with the user's edits.
    const std::string why = check_update_addresses(addresses());
    if (!why.empty()) {
        message_box(display_text(why), _("Warning"), wxOK | wxICON_WARNING | wxCENTRE);
        return;
    }
    EndModal(wxID_OK);
}

bool edit_update_settings(wxWindow* parent, plexo::any_map& settings)
{
    DownloadsDialog dialog(parent, read_update_addresses(settings));
    dialog.CentreOnParent();
    // Only a validated OK reaches the write, so a cancel leaves `settings` untouched.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    write_update_addresses(settings, dialog.addresses());
    return true;
}

bool edit_download_settings(wxWindow* parent, app_manager_t& app)
{
    if (!edit_update_settings(parent, app.settings))
        return false;
    // Either service may be absent. The settings are stored regardless, and each service present
    // gets its share: the client its options, the manager the package list address read back from
    // the settings.
    if (app.http_client)
        app.http_client->set_options(update_http_options(app.settings));
    if (app.update_manager)
        app.update_manager->set_list_address(setting_text(app.settings, settings_key::package_list_url));
    return true;
}

} // namespace app
