/*
 * A boolean row is built around one check box placed in either a grid or a list sizer. The shown
 * state is kept in `state`, and user clicks are reported through on_changed. SetValue writes the
 * state to the box without calling on_changed, while OnCheckBox first reads the box back into
 * state and then reports it.
 */
#include "app/editor/bool_param.h"

#include <wx/gbsizer.h>

namespace app {

BoolParam::BoolParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
                     std::function<bool(bool)> changed)
    : Param(parent, style, grid, 1, 0), on_changed(std::move(changed))
{
    create(parent, label);
    // The check box spans columns 0 and 1, so its label takes the place of a separate label cell.
    grid->Add(check_box, wxGBPosition(row, 0), wxGBSpan(1, 2), wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, border);
    update_check_box();
}

BoolParam::BoolParam(wxWindow* parent, const ui_style_t& style, wxSizer* list, int index, const wxString& label,
                     std::function<bool(bool)> changed)
    : Param(parent, style, list, 1, index), on_changed(std::move(changed))
{
    create(parent, label);
    list->Insert(index, check_box, 0, wxALL, border);
    update_check_box();
}

BoolParam::~BoolParam()
{
    // The check box belongs to the page and may outlive the row.
    if (check_box_ref)
        check_box_ref->Unbind(wxEVT_CHECKBOX, &BoolParam::OnCheckBox, this);
}

void BoolParam::create(wxWindow* parent, const wxString& label)
{
    // A three-state box, so that SetValue(2) can show the undetermined state.
    check_box = new wxCheckBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE,
                               wxDefaultValidator, "check");
    check_box->Bind(wxEVT_CHECKBOX, &BoolParam::OnCheckBox, this);
    // The weak reference is taken right after binding, so the destructor can unbind exactly what
    // was bound here.
    check_box_ref = check_box;
}

bool BoolParam::Show(bool show)
{
    return sizer->Show(check_box, show);
}

void BoolParam::Enable()
{
    check_box->Enable();
}

void BoolParam::Disable()
{
    check_box->Disable();
}

void BoolParam::SetValue(int new_state)
{
    state = new_state;
    update_check_box();
}

void BoolParam::SetValue(bool checked)
{
    SetValue(checked ? int(wxCHK_CHECKED) : int(wxCHK_UNCHECKED));
}

void BoolParam::update_check_box()
{
    // state 0, 1 and 2 map to wxCHK_UNCHECKED, wxCHK_CHECKED and wxCHK_UNDETERMINED.
    check_box->Set3StateValue(wxCheckBoxState(state));
}

void BoolParam::OnCheckBox(wxCommandEvent&)
{
    state = check_box->Get3StateValue();
    if (on_changed)
        on_changed(state == wxCHK_CHECKED);
}

} // namespace app
