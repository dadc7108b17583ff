/*
 * Builds the custom-quality dialog as one text field, seeded with the current value, above OK and
 * Cancel. What was typed is only parsed and clamped when get_quality is asked.
 */
#include "app/ui/quality_dialog.h"

#include "app/ui/fit_dialog.h"
#include "app/ui/parse_int32.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace app {

QualityDialog::QualityDialog(wxWindow* parent, int value)
    : wxDialog(parent, wxID_ANY, _("Enter custom quality"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    text = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", value));
    row->Add(text, 1, wxALL, 5);
    column->Add(row, 0, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, wxEmptyString));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxEmptyString));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxEXPAND, 5);
    fit_dialog(*this);
    Layout();
}

int QualityDialog::get_quality() const
{
    const std::optional<int> typed = parse_int32(text->GetValue());
    if (!typed)
        return fallback_quality;
    // Clamps after parsing, so "0" or "-5" give 1 and "5000000" gives 1048576, while text
    // parse_int32 rejects, such as "12px" or "", gives the fallback instead.
    return std::max(std::min(*typed, max_quality), min_quality);
}

} // namespace app
