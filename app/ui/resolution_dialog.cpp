/*
 * Builds the custom-resolution dialog as a width field, an "x" label and a height field above OK
 * and Cancel, each seeded from the given resolution. get_resolution reads both fields only when
 * called and passes each through side_from_text, which parses and clamps one side without looking
 * at the other.
 */
#include "app/ui/resolution_dialog.h"

#include "app/ui/fit_dialog.h"
#include "app/ui/parse_int32.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace app {

namespace {

// A side that parse_int32 rejects gives `fallback` unclamped; any number is clamped, so "8" gives
// 16, "-3" gives 16 and "20000" gives 16384.
int side_from_text(const wxString& text, int fallback)
{
    const std::optional<int> typed = parse_int32(text);
    if (!typed)
        return fallback;
    return std::max(std::min(*typed, ResolutionDialog::max_side), ResolutionDialog::min_side);
}

} // namespace

ResolutionDialog::ResolutionDialog(wxWindow* parent, const scenix::math::vec<int, 2>& resolution)
    : wxDialog(parent, wxID_ANY, _("Enter custom resolution"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    width_text = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", resolution[0]));
    height_text = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", resolution[1]));
    row->Add(width_text, 1, wxALL, 5);
    row->Add(new wxStaticText(this, wxID_ANY, "x"), 0, wxALL, 5);
    row->Add(height_text, 1, wxALL, 5);
    column->Add(row, 0, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, wxEmptyString));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxEmptyString));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxEXPAND, 5);
    fit_dialog(*this);
    Layout();
}

scenix::math::vec<int, 2> ResolutionDialog::get_resolution() const
{
    // Each side falls back on its own: "abc" by "600" gives 1024 by 600.
    return {side_from_text(width_text->GetValue(), fallback_width),
            side_from_text(height_text->GetValue(), fallback_height)};
}

} // namespace app
