/*
 * Builds a row with two number fields, an optional proportions toggle and either a button or a
 * button-sized spacer, and commits typed pairs. Focus loss or Enter in either field calls
 * OnKillFocus with that field's index. It reads both fields, passes them through vec2_commit for
 * the ratio and the clamping, and reports the clamped pair when it moved. `value` is the pair
 * shown and last reported; SetValue replaces it without reporting. The weak refs let the
 * destructor unbind only from controls that still exist.
 */
#include "app/editor/vec2_param.h"

#include "app/editor/float_param.h"
#include "app/ui/button_room.h"

#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/bmpbuttn.h>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Euclidean distance between two pairs, used as the change threshold in OnKillFocus.
float distance(const vec2f& a, const vec2f& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

} // namespace

vec2_commit_t vec2_commit(const vec2f& old_value, const vec2f& typed, int index, bool keep_ratio, const vec2f& min,
                          const vec2f& max)
{
    vec2f v = typed;
    if (keep_ratio) {
        // With the ratio kept, the other component follows the typed one. Example: old (200, 100)
        // and x typed as 300 gives y = 100 / 200 * 300 = 150. If the old typed component is 0,
        // there is no ratio and the typed pair is used as it is.
        if (index == 0 && old_value[0] != 0.0f)
            v[1] = old_value[1] / old_value[0] * v[0];
        else if (index == 1 && old_value[1] != 0.0f)
            v[0] = old_value[0] / old_value[1] * v[1];
    }
    vec2f clamped;
    for (int i = 0; i < 2; ++i)
        clamped[i] = std::max(std::min(v[i], max[i]), min[i]);
    return {v, clamped};
}

Vec2Param::Vec2Param(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
                     std::function<bool(vec2f, bool)> changed, std::function<void()> button_callback, int columns,
                     bool has_button, bool has_toggle, bool toggle_on, const wxBitmap& toggle_bitmap,
                     const wxBitmap& toggle_pressed_bitmap, const vec2f& min, const vec2f& max,
                     const wxBitmap& button_bitmap)
    : Param(parent, style, grid, columns, row), min(min), max(max), on_change(std::move(changed)),
      on_button(std::move(button_callback))
{
    auto* text_label = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    grid->Add(text_label, wxGBPosition(row, 0), wxGBSpan(1, 1), wxALIGN_CENTER | wxALL, border);

    auto* box = new wxBoxSizer(wxHORIZONTAL);
    // Both fields are right-aligned and handle Enter themselves, which raises wxEVT_TEXT_ENTER.
    const auto make_field = [&] {
        return new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, text_size,
                              wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    };
    field_x = make_field();
    // With proportion 10 for each field against 1 for each stretch spacer, the fields take most of
    // the box's width.
    box->Add(field_x, 10, wxEXPAND | wxALL, border);
    box->AddStretchSpacer(1);
    if (has_toggle) {
        toggle = new wxBitmapToggleButton(parent, wxID_ANY, toggle_bitmap, wxDefaultPosition, button_size, 0,
                                          wxDefaultValidator, "check");
        toggle->SetBitmapPressed(toggle_pressed_bitmap);
        toggle->SetValue(toggle_on);
        fit_button(*toggle, button_size);
        toggle->SetToolTip(wxGetTranslation("Constrain Proportions"));
        box->Add(toggle, 0, wxEXPAND | wxALL, border);
        box->AddStretchSpacer(1);
    }
    field_y = make_field();
    box->Add(field_y, 10, wxEXPAND | wxALL, border);
    grid->Add(box, wxGBPosition(row, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, border);

    // extra is the button when there is one. Without a button, a three-column row gets an empty
    // panel of the button's size, so its cell matches rows that have buttons.
    if (has_button) {
        if (button_bitmap.IsOk()) {
            auto* bitmap_button = new wxBitmapButton(parent, wxID_ANY, button_bitmap, wxDefaultPosition, button_size,
                                                     0, wxDefaultValidator, "button");
            fit_button(*bitmap_button, button_size);
            button = bitmap_button;
        } else {
            button = make_text_button(parent);
        }
        extra = button;
    } else if (columns == 3) {
        extra = new wxPanel(parent, wxID_ANY, wxDefaultPosition, button_size, wxTAB_TRAVERSAL, "panel");
    }
    if (extra)
        grid->Add(extra, wxGBPosition(row, 2), wxGBSpan(1, 1), wxEXPAND | wxALL, border);

    field_x->Bind(wxEVT_KILL_FOCUS, &Vec2Param::on_field_kill_focus_x, this);
    field_x->Bind(wxEVT_TEXT_ENTER, &Vec2Param::OnTextEnterX, this);
    field_y->Bind(wxEVT_KILL_FOCUS, &Vec2Param::on_field_kill_focus_y, this);
    field_y->Bind(wxEVT_TEXT_ENTER, &Vec2Param::OnTextEnterY, this);
    if (button)
        button->Bind(wxEVT_BUTTON, &Vec2Param::OnButton, this);
    field_x_ref = field_x;
    field_y_ref = field_y;
    button_ref = button;
    // The fields start showing the initial (0, 0).
    update_controls();
}

Vec2Param::~Vec2Param()
{
    if (field_x_ref) {
        field_x_ref->Unbind(wxEVT_KILL_FOCUS, &Vec2Param::on_field_kill_focus_x, this);
        field_x_ref->Unbind(wxEVT_TEXT_ENTER, &Vec2Param::OnTextEnterX, this);
    }
    if (field_y_ref) {
        field_y_ref->Unbind(wxEVT_KILL_FOCUS, &Vec2Param::on_field_kill_focus_y, this);
        field_y_ref->Unbind(wxEVT_TEXT_ENTER, &Vec2Param::OnTextEnterY, this);
    }
    if (button_ref)
        button_ref->Unbind(wxEVT_BUTTON, &Vec2Param::OnButton, this);
}

bool Vec2Param::Show(bool show)
{
    // The fields and the toggle sit inside the inner box, so they are looked up recursively; extra
    // sits directly in the grid. The returned answer is only the last call's result.
    bool answer = sizer->Show(field_x, show, true);
    answer = sizer->Show(field_y, show, true);
    if (toggle)
        answer = sizer->Show(toggle, show, true);
    if (extra)
        answer = sizer->Show(extra, show);
    return answer;
}

void Vec2Param::Enable()
{
    // Controls the row lacks are null and are skipped.
    for (wxWindow* w : {static_cast<wxWindow*>(field_x), static_cast<wxWindow*>(field_y),
                        static_cast<wxWindow*>(toggle), static_cast<wxWindow*>(button)})
        if (w)
            w->Enable();
}

void Vec2Param::Disable()
{
    for (wxWindow* w : {static_cast<wxWindow*>(field_x), static_cast<wxWindow*>(field_y),
                        static_cast<wxWindow*>(toggle), static_cast<wxWindow*>(button)})
        if (w)
            w->Disable();
}

void Vec2Param::SetToolTip(wxToolTip* tip)
{
    // The tooltip object is handed to the button. Without a button nothing would own it, so it is
    // deleted here.
    if (button)
        button->SetToolTip(tip);
    else
        delete tip;
}

void Vec2Param::SetValue(const vec2f& v)
{
    value = v;
    update_controls();
}

void Vec2Param::SetButtonColour(const wxColour& colour)
{
    if (button)
        button->SetBackgroundColour(colour);
}

void Vec2Param::SetButtonLabel(const wxString& text)
{
    if (button)
        button->SetLabel(text);
}

void Vec2Param::update_controls()
{
    field_x->ChangeValue(format_param_value(value[0]));
    field_y->ChangeValue(format_param_value(value[1]));
}

void Vec2Param::OnKillFocus(wxFocusEvent& event, int index)
{
    event.Skip();
    // A field still showing its part of the value (rounded to a few digits) stands for
    // that part unrounded: leaving the fields unedited stores nothing, and editing one of
    // them does not round the other.
    const auto read = [](const wxTextCtrl* field, float shown, double& out) {
        // A field still showing the formatted current component stands for the unrounded value, so
        // an untouched field keeps full precision.
        if (field->GetValue() == format_param_value(shown)) {
            out = shown;
            return true;
        }
        return parse_param_number(field->GetValue(), out);
    };
    double x = 0, y = 0;
    // If either field fails to parse, both fields are rewritten from value and nothing is
    // reported.
    if (!read(field_x, value[0], x) || !read(field_y, value[1], y)) {
        update_controls();
        return;
    }
    const bool keep_ratio = toggle && toggle->GetValue();
    const vec2_commit_t commit = vec2_commit(value, vec2f(float(x), float(y)), index, keep_ratio, min, max);
    // The change is reported only when the clamped pair moved more than 1e-5 from value. It is
    // first reported as a live step (false), and as final (true) only when that call returns true.
    if (distance(commit.clamped, value) > 1e-5f) {
        value = commit.clamped;
        update_controls();
        if (on_change && on_change(value, false))
            on_change(value, true);
    } else if (distance(commit.clamped, commit.unclamped) > 1e-5f) {
        update_controls();
    }
}

void Vec2Param::commit_from_enter(wxCommandEvent& event, int index)
{
    event.Skip();
    // Enter commits through the same path as focus loss, using the index of the field that
    // received it.
    wxTextCtrl* field = index == 0 ? field_x : field_y;
    wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
    focus.SetEventObject(field);
    OnKillFocus(focus, index);
    field->SelectAll();
}

void Vec2Param::OnTextEnterX(wxCommandEvent& event)
{
    commit_from_enter(event, 0);
}

void Vec2Param::OnTextEnterY(wxCommandEvent& event)
{
    commit_from_enter(event, 1);
}

void Vec2Param::OnButton(wxCommandEvent&)
{
    if (on_button)
        on_button();
}

} // namespace app
