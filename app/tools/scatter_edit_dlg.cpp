/*
 * Runs the pop-up that edits one scatter entry. The constructor turns the field table from
 * scatter_edit_fields into a two-column grid of labels and controls, and stores each control in
 * `controls` at its field's index, so row_of can map an event's control back to its field. edit
 * copies an entry into `params`, keeps the callback and fills the controls through UpdateControls.
 * The handlers write accepted values into `params` and call the callback, and the caller reads the
 * result through get_params. Losing activation only hides the pop-up, so the same object serves
 * the next edit.
 */
#include "app/tools/scatter_edit_dlg.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/param_access.h"
#include "app/core/text/utf8_text.h"
#include "app/core/edit/value_format.h"
#include "app/editor/editor_host.h"
#include "app/tools/thumbnail_bitmap.h"
#include "app/ui/fit_dialog.h"
#include "app/core/edit/choice_data.h"

#include "scenix/params.h"

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace app {

namespace sp = scenix::params;

namespace {

// The largest finite float; a number field bounded by it has in effect no limit on that side.
constexpr float largest = 3.4028235e38f;

// make_choice copies the pointed-to key into each item's client data, so a choice never points
// back into this table.
struct choice_entry_t {
    const char* label;
    const plexo::ustring* value;
};

const std::vector<choice_entry_t>& align_entries()
{
    static const std::vector<choice_entry_t> entries = {
        {"Min", &sp::_min_}, {"Max", &sp::_max_}, {"Center", &sp::_center_}, {"Pivot", &sp::_pivot_}};
    return entries;
}

const std::vector<choice_entry_t>& direction_entries()
{
    static const std::vector<choice_entry_t> entries = {
        {"Positive Normal", &sp::_pos_normal_}, {"Negative Normal", &sp::_neg_normal_}, {"Positive X-Axis", &sp::_pos_x_axis_},
        {"Negative X-Axis", &sp::_neg_x_axis_}, {"Positive Y-Axis", &sp::_pos_y_axis_}, {"Negative Y-Axis", &sp::_neg_y_axis_},
        {"Positive Z-Axis", &sp::_pos_z_axis_}, {"Negative Z-Axis", &sp::_neg_z_axis_}};
    return entries;
}

wxChoice* make_choice(wxWindow* parent, const std::vector<choice_entry_t>& entries)
{
    // wxCB_SORT orders the items by label, so an item's position need not match its table row;
    // that is why the key travels as client data and select_value searches for it.
    auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    wxArrayString labels;
    std::vector<wxClientData*> data;
    for (const choice_entry_t& e : entries) {
        labels.Add(e.label);
        data.push_back(new ChoiceData(*e.value));
    }
    // The choice takes ownership of the ChoiceData objects and deletes them with its items.
    choice->Append(labels, data.data());
    return choice;
}

// Null when nothing is selected or the item carries no ChoiceData; otherwise the pointer is into
// the item's client data and lives as long as that item.
const plexo::ustring* choice_value(const wxChoice* choice)
{
    const int selection = choice->GetSelection();
    if (selection == wxNOT_FOUND)
        return nullptr;
    const auto* data = dynamic_cast<const ChoiceData*>(choice->GetClientObject(unsigned(selection)));
    return data ? &data->value : nullptr;
}

// When no item carries `value` the selection stays as it was, so an unknown stored key leaves the
// previous choice showing.
void select_value(wxChoice* choice, const plexo::ustring& value)
{
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
        const auto* data = dynamic_cast<const ChoiceData*>(choice->GetClientObject(i));
        if (data && data->value == value) {
            choice->SetSelection(int(i));
            return;
        }
    }
}

wxString format_float(float value)
{
    return wxString::Format(wxString(make_value_format(double(value), 4, 3)), double(value));
}

} // namespace

// Row i here is control i of every ScatterEditDlg. A number entry is clamped to [lowest, highest]:
// typing 500 in Random RX Max stores 360. A number field shows shown_when_missing and a choice
// field selects choice_when_missing when the entry lacks the key; neither default is written into
// the entry.
const std::vector<scatter_edit_field_t>& scatter_edit_fields()
{
    using f = scatter_edit_field_t;
    static const std::vector<f> fields = {
        {"Proportion", f::number, sp::_proportion_, 0.f, largest, 0.f, {}},
        {"Align X", f::align, plexo::ustring("x align"), 0.f, 0.f, 0.f, sp::_pivot_},
        {"Align Y", f::align, plexo::ustring("y align"), 0.f, 0.f, 0.f, sp::_pivot_},
        {"Align Z", f::align, plexo::ustring("z align"), 0.f, 0.f, 0.f, sp::_pivot_},
        {"Bias X", f::number, plexo::ustring("x bias"), -largest, largest, 0.f, {}},
        {"Bias Y", f::number, plexo::ustring("y bias"), -largest, largest, 0.f, {}},
        {"Bias Z", f::number, plexo::ustring("z bias"), -largest, largest, 0.f, {}},
        {"Direction Align", f::direction, sp::_dir_align_, 0.f, 0.f, 0.f, sp::_pos_z_axis_},
        {"Random Bias X", f::number, plexo::ustring("x rnd bias"), -largest, largest, 0.f, {}},
        {"Random Bias Y", f::number, plexo::ustring("y rnd bias"), -largest, largest, 0.f, {}},
        {"Random Bias Z", f::number, plexo::ustring("z rnd bias"), -largest, largest, 0.f, {}},
        {"Random RX Min", f::number, plexo::ustring("x rnd rot min"), -360.f, 360.f, 0.f, {}},
        {"Random RX Max", f::number, plexo::ustring("x rnd rot max"), -360.f, 360.f, 0.f, {}},
        {"Random RY Min", f::number, plexo::ustring("y rnd rot min"), -360.f, 360.f, 0.f, {}},
        {"Random RY Max", f::number, plexo::ustring("y rnd rot max"), -360.f, 360.f, 0.f, {}},
        {"Random RZ Min", f::number, plexo::ustring("z rnd rot min"), -360.f, 360.f, 0.f, {}},
        {"Random RZ Max", f::number, plexo::ustring("z rnd rot max"), -360.f, 360.f, 0.f, {}},
        {"Random Scale Min", f::number, plexo::ustring("rnd sc min"), 0.001f, 1e9f, 1.f, {}},
        {"Random Scale Max", f::number, plexo::ustring("rnd sc max"), 0.001f, 1e9f, 1.f, {}},
    };
    return fields;
}

// With a parent at x 1200 and width 400, a 400-pixel pop-up and a 1920-pixel display, 1200 + 400 +
// 400 = 2000 > 1920, so x = 1200 - 400 - 10 = 790. With a 300-pixel pop-up, 1900 fits, so x =
// 1610.
wxPoint scatter_edit_position(const wxRect& parent, int own_width, int display_width)
{
    int x = parent.x + parent.width + 10;
    if (parent.x + parent.width + own_width > display_width)
        x = parent.x - own_width - 10;
    return {x, parent.y};
}

ScatterEditDlg::ScatterEditDlg(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position, const wxSize& size,
                               long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style), app(app)
{
    // The host's quarter em spaces the grid rows; without a host the spacing falls back to 2
    // pixels.
    const editor_host_t* host = find_editor_host(parent);
    const int small = host ? host->editor_style().quarter_em : 2;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    sizer->Add(box, 1, wxEXPAND | wxALL, 0);
    // The controls are made children of the static box, as a wxStaticBoxSizer expects of the
    // windows it holds.
    wxWindow* inside = box->GetStaticBox();

    thumbnail = new wxStaticBitmap(inside, wxID_ANY, wxBitmap());
    box->Add(thumbnail, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);

    // Column 0 holds the labels and column 1 the controls; only column 1 grows, so the controls
    // take any extra width.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1, 1);
    box->Add(grid, 0, wxEXPAND);

    // Pushes exactly one control per field, in table order, so `controls` and the field table can
    // be indexed alike.
    for (const scatter_edit_field_t& field : scatter_edit_fields()) {
        grid->Add(new wxStaticText(inside, wxID_ANY, wxGetTranslation(field.label)), 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT,
                  small);
        wxWindow* control = nullptr;
        if (field.kind == scatter_edit_field_t::number)
            control = new wxTextCtrl(inside, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT);
        else
            control = make_choice(inside, field.kind == scatter_edit_field_t::align ? align_entries() : direction_entries());
        grid->Add(control, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        controls.push_back(control);
    }
    fit_dialog(*this);
    Layout();

    // Focus events do not propagate to the parent, so each text control needs its own binding.
    // Enter and choice events are command events that reach the dialog, so one binding each covers
    // every row.
    for (wxWindow* control : controls)
        if (auto* text = dynamic_cast<wxTextCtrl*>(control))
            text->Bind(wxEVT_KILL_FOCUS, &ScatterEditDlg::OnKillFocus, this);
    Bind(wxEVT_TEXT_ENTER, &ScatterEditDlg::OnTextEnter, this);
    Bind(wxEVT_CHOICE, &ScatterEditDlg::OnChoice, this);
    Bind(wxEVT_ACTIVATE, &ScatterEditDlg::OnActivate, this);
}

ScatterEditDlg::~ScatterEditDlg() = default;

int ScatterEditDlg::row_of(const wxObject* control) const
{
    const auto it = std::find(controls.begin(), controls.end(), control);
    return it == controls.end() ? -1 : int(it - controls.begin());
}

// ChangeValue and SetSelection raise no text or choice events, so refilling the controls never
// re-enters the handlers. Each value starts at the field's default and keeps it when try_get_param
// does not set it from `params`.
void ScatterEditDlg::UpdateControls()
{
    const auto& fields = scatter_edit_fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const scatter_edit_field_t& field = fields[i];
        if (field.kind == scatter_edit_field_t::number) {
            float value = field.shown_when_missing;
            try_get_param(params, field.key, value);
            static_cast<wxTextCtrl*>(controls[i])->ChangeValue(format_float(value));
        } else {
            plexo::ustring value = field.choice_when_missing;
            try_get_param(params, field.key, value);
            select_value(static_cast<wxChoice*>(controls[i]), value);
        }
    }
}

// Skip lets the default focus handling go on. Choice rows and unknown controls are ignored here.
void ScatterEditDlg::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    const int row = row_of(event.GetEventObject());
    if (row < 0 || scatter_edit_fields()[std::size_t(row)].kind != scatter_edit_field_t::number)
        return;
    const scatter_edit_field_t& field = scatter_edit_fields()[std::size_t(row)];
    double typed = 0.0;
    // Text that is no number, or reads as NaN or infinity, only restores the field.
    if (!static_cast<wxTextCtrl*>(controls[std::size_t(row)])->GetValue().ToDouble(&typed) || !std::isfinite(typed)) {
        UpdateControls();
        return;
    }
    // Clamps to the field's range, so -5 typed into Proportion becomes 0.
    const float value = std::max(field.lowest, std::min(field.highest, float(typed)));
    float stored = 0.f;
    // A missing key reads as 0 here, not as the shown default. Typing 1 into an absent Random
    // Scale Min therefore differs from 0 and stores 1.
    try_get_param(params, field.key, stored);
    // A real change is stored, and the text is rewritten in the field's format before the callback
    // reports it.
    if (std::fabs(value - stored) > 1e-5f) {
        params[field.key] = value;
        UpdateControls();
        if (on_change)
            on_change();
    } else if (std::fabs(double(value) - typed) > double(1e-5f)) {
        UpdateControls();
    }
}

void ScatterEditDlg::OnTextEnter(wxCommandEvent& event)
{
    event.Skip();
    // Enter follows the same path as leaving the field, through a focus event made for the same
    // control. Selecting the text afterwards makes the next keystrokes replace it.
    wxFocusEvent focus(wxEVT_KILL_FOCUS, event.GetId());
    focus.SetEventObject(event.GetEventObject());
    OnKillFocus(focus);
    if (auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        text->SelectAll();
}

// The chosen key is stored without comparing it to the old one, so each choice event reports a
// change.
void ScatterEditDlg::OnChoice(wxCommandEvent& event)
{
    const int row = row_of(event.GetEventObject());
    if (row < 0)
        return;
    const plexo::ustring* value = choice_value(static_cast<wxChoice*>(controls[std::size_t(row)]));
    if (!value)
        return;
    params[scatter_edit_fields()[std::size_t(row)].key] = *value;
    if (on_change)
        on_change();
}

// Deactivation, for example a click back into the Scatter dialog, hides the pop-up but keeps it
// and its controls for the next edit.
void ScatterEditDlg::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        Hide();
}

// The address check skips the copy when the caller passes this dialog's own `params`, for example
// from get_params.
void ScatterEditDlg::edit(const plexo::any_map& entry, std::function<void()> callback)
{
    if (&entry != &params)
        params = entry;
    on_change = std::move(callback);
    UpdateControls();

    // An entry without a file path, or an asset the manager cannot read, gives an empty map and so
    // an empty thumbnail.
    std::string file;
    try_get_param(params, sp::_file_path_, file);
    wxBitmap icon;
    make_thumbnail_bitmap(icon, this, stored_asset_info(*app, utf8_path(file)), thumb_size);
    thumbnail->SetBitmap(icon);

    fit_dialog(*this);
    Layout();
    place_beside_parent();
    Show();
}

// Uses the client area of the display showing the pop-up, or display 0 when none does. Only that
// area's width goes into scatter_edit_position.
void ScatterEditDlg::place_beside_parent()
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    Move(scatter_edit_position(parent->GetRect(), GetSize().x, area.width));
}

} // namespace app
