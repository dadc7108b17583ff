/*
 * Runs one float parameter row: a text field, a slider over `slider_min` to `slider_max`, and an
 * optional button in the third column. `value` is the single source of what is shown;
 * `update_controls` writes it to both field and slider, and every input path sets `value` before
 * reporting it. Slider movement goes out through `reports.live` and `reports.final`, typed text
 * through `reports.edit`, and the page's answer decides whether the controls are put back. The
 * destructor uses the weak references to unbind only the controls still alive.
 */
#include "app/editor/float_param.h"

#include "app/core/edit/value_format.h"

#include <wx/gbsizer.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

wxString format_param_value(float value)
{
    // The format string comes from `make_value_format`; output longer than the 63 characters
    // `snprintf` may write is cut short.
    const double v = value;
    char text[64];
    std::snprintf(text, sizeof text, make_value_format(v, 4, 3).c_str(), v);
    return wxString::FromUTF8(text);
}

bool parse_param_number(const wxString& text, double& out)
{
    double v = 0;
    // A typed "nan" would become the parameter's value and reach the renderer.
    if (!text.ToDouble(&v) || std::isnan(v))
        return false;
    out = v;
    return true;
}

FloatParam::FloatParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
                       std::function<bool(float, bool)> changed, std::function<void()> button_callback,
                       std::function<void(bool)> hover, int columns, bool has_button, float slider_min,
                       float slider_max, float value_min, float value_max)
    : Param(parent, style, grid, columns, row), slider_min(slider_min), slider_max(slider_max),
      value_min(value_min), value_max(value_max), on_change(std::move(changed)),
      on_button(std::move(button_callback)), on_hover(std::move(hover))
{
    // `wxTE_PROCESS_ENTER` makes Enter raise `wxEVT_TEXT_ENTER`, which `OnTextEnter` handles.
    field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, text_size,
                           wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator, "text");
    grid->Add(field, wxGBPosition(row, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL | wxALL, border);

    // The slider works in integer steps from 0 to 1000; `update_controls` and `slider_value` map
    // these linearly onto `slider_min` to `slider_max`.
    slider = new ZantorisWidgets::ZantoSlider(parent, wxID_ANY, 50, 0, 1000, wxDefaultPosition, wxDefaultSize,
                                              wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    slider->SetThumbStyle(style.slider_thumb_style);
    slider->SetThumbSize(style.slider_thumb_size);
    slider->SetColours(style.slider_track_colour, style.slider_fill_colour);
    slider->SetText(label);
    grid->Add(slider, wxGBPosition(row, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, border);

    // With a button it fills the third column; without one, a three-column grid gets an empty
    // panel there so rows keep aligned, and other grids get nothing.
    if (has_button) {
        button = make_text_button(parent);
        extra = button;
    } else if (columns == 3) {
        extra = new wxPanel(parent, wxID_ANY, wxDefaultPosition, button_size, wxTAB_TRAVERSAL, "panel");
    }
    if (extra)
        grid->Add(extra, wxGBPosition(row, 2), wxGBSpan(1, 1), wxEXPAND | wxALL, border);

    slider->Bind(wxEVT_SCROLL_THUMBTRACK, &FloatParam::OnSliderTrack, this);
    slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &FloatParam::OnSliderRelease, this);
    field->Bind(wxEVT_TEXT_ENTER, &FloatParam::OnTextEnter, this);
    field->Bind(wxEVT_KILL_FOCUS, &FloatParam::OnKillFocus, this);
    if (button) {
        button->Bind(wxEVT_BUTTON, &FloatParam::OnButton, this);
        button->Bind(wxEVT_MOTION, &FloatParam::OnButtonMotion, this);
        button->Bind(wxEVT_LEAVE_WINDOW, &FloatParam::OnButtonLeave, this);
    }
    // The weak references become null when wxWidgets destroys a control, so the destructor never
    // unbinds from a dead window.
    slider_ref = slider;
    field_ref = field;
    button_ref = button;
    update_controls();
}

// A page that makes a row again under the same name drops the old row while its controls
// stay: they must no longer reach it.
FloatParam::~FloatParam()
{
    if (slider_ref) {
        slider_ref->Unbind(wxEVT_SCROLL_THUMBTRACK, &FloatParam::OnSliderTrack, this);
        slider_ref->Unbind(wxEVT_SCROLL_THUMBRELEASE, &FloatParam::OnSliderRelease, this);
    }
    if (field_ref) {
        field_ref->Unbind(wxEVT_TEXT_ENTER, &FloatParam::OnTextEnter, this);
        field_ref->Unbind(wxEVT_KILL_FOCUS, &FloatParam::OnKillFocus, this);
    }
    if (button_ref) {
        button_ref->Unbind(wxEVT_BUTTON, &FloatParam::OnButton, this);
        button_ref->Unbind(wxEVT_MOTION, &FloatParam::OnButtonMotion, this);
        button_ref->Unbind(wxEVT_LEAVE_WINDOW, &FloatParam::OnButtonLeave, this);
    }
}

bool FloatParam::Show(bool show)
{
    // The result is that of the last control shown or hidden.
    bool answer = sizer->Show(field, show);
    answer = sizer->Show(slider, show);
    if (extra)
        answer = sizer->Show(extra, show);
    return answer;
}

void FloatParam::Enable()
{
    field->Enable();
    slider->Enable();
    if (button)
        button->Enable();
}

void FloatParam::Disable()
{
    field->Disable();
    slider->Disable();
    if (button)
        button->Disable();
}

// The row takes ownership of the tip: it goes to the button, or is deleted when there is no
// button.
void FloatParam::SetToolTip(wxToolTip* tip)
{
    if (button)
        button->SetToolTip(tip);
    else
        delete tip;
}

void FloatParam::SetValue(float v)
{
    value = v;
    update_controls();
}

void FloatParam::SetButtonColour(const wxColour& colour)
{
    if (button)
        button->SetBackgroundColour(colour);
}

void FloatParam::SetButtonLabel(const wxString& text)
{
    if (button)
        button->SetLabel(text);
}

// Example: with slider range 0.01 to 10 and value 5, c is 5 and p = trunc(4.99 × 1000 / 9.99) =
// 499. A value above `slider_max` puts the thumb at 1000.
void FloatParam::update_controls()
{
    field->ChangeValue(format_param_value(value));
    float c = std::max(std::min(value, slider_max), slider_min);
    // A NaN shown in the field has no place on the track.
    if (std::isnan(c))
        c = slider_min;
    const float p = std::trunc((c - slider_min) * float(slider->max) / (slider_max - slider_min));
    // When `slider_max` equals `slider_min` the division yields an infinity or NaN, and the thumb
    // goes to 0.
    slider->SetValue(std::isfinite(p) ? int(p) : 0);
}

float FloatParam::slider_value() const
{
    // This is the inverse of the mapping in `update_controls`, but not an exact one: position 499
    // on 0.01 to 10 gives about 4.995, not 5.
    return float(slider->value) / float(slider->max) * (slider_max - slider_min) + slider_min;
}

void FloatParam::OnSliderTrack(wxScrollEvent&)
{
    const float v = slider_value();
    // Thumb events that leave the mapped value unchanged report nothing.
    if (v == value)
        return;
    value = v;
    update_controls();
    if (on_change)
        reports.live([this, v] { return on_change(v, false); });
}

void FloatParam::OnSliderRelease(wxScrollEvent&)
{
    const float v = slider_value();
    // When the release lands elsewhere than the last live step, that position is first reported
    // live, and a refusal skips the final report. Otherwise, or after acceptance, the value goes
    // out once with final true.
    const bool reported = reports.final([this, v] {
        if (v != value) {
            value = v;
            update_controls();
            if (on_change && !on_change(value, false))
                return false;
        }
        return !on_change || on_change(value, true);
    });
    // The drag's last step was declined: the thumb goes back to the value shown; the gesture
    // is over, so a later click on the track counts again.
    if (!reported)
        update_controls();
}

void FloatParam::OnKillFocus(wxFocusEvent& event)
{
    // Skipping lets the default focus handling run as well.
    event.Skip();
    // The field shows the value rounded to a few digits: leaving it unedited (focus passing
    // through, a tab switch) must not store the rounded text as a new value.
    if (field->GetValue() == format_param_value(value))
        return;
    double typed = 0;
    if (!parse_param_number(field->GetValue(), typed)) {
        update_controls();
        return;
    }
    // Typed values are clamped to the value range, which may be wider than the slider's; with
    // range 0.01 to 100, typing 250 gives 100.
    float v = float(typed);
    v = std::min(v, value_max);
    v = std::max(v, value_min);
    // A difference below 1e-5 counts as no change and sends no report.
    if (std::fabs(v - value) > 1e-5f) {
        value = v;
        update_controls();
        if (on_change)
            reports.edit([this, v] { return on_change(v, false); }, [this, v] { return on_change(v, true); });
    } else if (std::fabs(v - float(typed)) > 1e-5f) {
        update_controls();
    }
}

void FloatParam::OnTextEnter(wxCommandEvent& event)
{
    event.Skip();
    // Enter reuses the kill-focus path through a synthetic event; selecting the text afterwards
    // lets the next typing replace it.
    wxFocusEvent focus(wxEVT_KILL_FOCUS, field->GetId());
    focus.SetEventObject(field);
    OnKillFocus(focus);
    field->SelectAll();
}

void FloatParam::OnButton(wxCommandEvent&)
{
    if (on_button)
        on_button();
}

void FloatParam::OnButtonMotion(wxMouseEvent&)
{
    if (on_hover)
        on_hover(true);
}

void FloatParam::OnButtonLeave(wxMouseEvent&)
{
    if (on_hover)
        on_hover(false);
}

} // namespace app
