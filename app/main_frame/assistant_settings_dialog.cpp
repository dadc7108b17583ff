/*
 * Builds the assistant settings dialog from a stored service, one labelled field per setting in a
 * two-column grid, and edited reads the fields back into a service. The stored key lives only in
 * m_stored_key, the fallback edited uses when the key field is left empty.
 */
#include "app/main_frame/assistant_settings_dialog.h"

#include "app/core/text/display_text.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace app {

AssistantSettingsDialog::AssistantSettingsDialog(wxWindow* parent, const assistant_service_t& stored)
    : wxDialog(parent, wxID_ANY, _("Assistant Settings")), m_stored_key(stored.key)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
    // Only column 1, the fields, widens with the dialog.
    grid->AddGrowableCol(1);
    const auto add_row = [&](const wxString& label, long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        // 360 is device-independent, scaled by FromDIP for the screen.
        auto* field = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(360, -1)), style);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    url_field = add_row(_("Address (https://):"), 0);
    url_field->SetValue(display_text(stored.url));
    key_field = add_row(_("Key:"), wxTE_PASSWORD);
    if (!stored.key.empty())
        key_field->SetHint(_("(stored key kept)"));
    ca_field = add_row(_("Certificate authorities file:"), 0);
    ca_field->SetValue(wxString::FromUTF8(stored.ca_file));
    ca_field->SetHint(_("(the system's)"));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 10);
    // The box exists only with a stored key, so edited treats a null box as not ticked.
    if (!stored.key.empty()) {
        forget_key = new wxCheckBox(this, wxID_ANY, _("Forget the stored key"));
        column->Add(forget_key, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    CentreOnParent();
}

assistant_service_t AssistantSettingsDialog::edited() const
{
    assistant_service_t service;
    service.url = url_field->GetValue().Strip(wxString::both).utf8_string();
    service.ca_file = ca_field->GetValue().Strip(wxString::both).utf8_string();
    // Whitespace alone trims to empty and counts as no key typed.
    const wxString typed = key_field->GetValue().Strip(wxString::both);
    if (!typed.empty())
        service.key = typed.utf8_string();
    else if (!forget_key || !forget_key->GetValue())
        service.key = m_stored_key;
    return service;
}

} // namespace app
