/*
 * A colour parameter row: a swatch panel painted in the current colour with the label centred on
 * it, an RGBCtrl popup opened by clicking the swatch, and an optional button in the third column.
 * Each colour picked in the popup updates the value and reports it live through on_changed with
 * false. The first close of the popup, whether by hiding or by deactivation, reports the final
 * value once with true. The destructor clears the popup's callbacks and unbinds the handlers from
 * the swatch and the button.
 */
#include "app/editor/color_param.h"

#include "app/core/edit/colour_bytes.h"
#include "app/widgets/rgb_ctrl.h"

#include <wx/dcclient.h>
#include <wx/display.h>

#include <algorithm>

namespace app {

// Grid columns: 0 holds a 40-pixel spacer, 1 the swatch, 2 the button or a filler panel, and
// nothing is added there when columns is not 3 and there is no button.
ColorParam::ColorParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row,
                       const wxString& label, std::function<bool(colour3, bool)> changed,
                       std::function<void()> button_callback, std::function<void(bool)> hover, int columns,
                       bool has_button)
    : Param(parent, style, grid, columns, row), grid(grid), label(label), on_changed(std::move(changed)),
      on_button(std::move(button_callback)), on_hover(std::move(hover))
{
    grid->Add(40, -1, wxGBPosition(row, 0), wxDefaultSpan, wxALL | wxEXPAND, border);
    swatch_panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    swatch_panel->SetBackgroundColour(wxColour(255, 255, 255));
    grid->Add(swatch_panel, wxGBPosition(row, 1), wxDefaultSpan, wxALL | wxEXPAND, border);
    if (has_button) {
        button = make_text_button(parent);
        extra_window = button;
        button->Bind(wxEVT_MOTION, &ColorParam::OnButtonMotion, this);
        button->Bind(wxEVT_LEAVE_WINDOW, &ColorParam::OnButtonLeave, this);
    } else if (columns == 3) {
        // Keeps the third column as wide as in rows with a button.
        extra_window = new wxPanel(parent, wxID_ANY, wxDefaultPosition, button_size, wxTAB_TRAVERSAL, "panel");
    }
    if (extra_window)
        grid->Add(extra_window, wxGBPosition(row, 2), wxDefaultSpan, wxALL | wxEXPAND, border);
    // The popup is a child of the swatch panel, and its pick and activation callbacks lead back
    // into this row.
    popup = new RGBCtrl(swatch_panel, picker_style_of(style), [this](const colour3& c) { OnColourPicked(c); },
                        [this](bool active) { OnPopupActivate(active); });
    popup->on_hidden = [this] { FinishOpening(); };
    if (button)
        button->Bind(wxEVT_BUTTON, &ColorParam::OnButton, this);
    swatch_panel->Bind(wxEVT_LEFT_DOWN, &ColorParam::OnSwatchLeftDown, this);
    swatch_panel->Bind(wxEVT_PAINT, &ColorParam::OnSwatchPaint, this);
    // The destructor works only through these copies, checking each for null before it touches it.
    swatch_ref = swatch_panel;
    button_ref = button;
    popup_ref = popup;
    UpdateSwatch();
}

ColorParam::~ColorParam()
{
    // Clearing the three popup callbacks means that none of them can reach this row's members
    // after the row is gone.
    if (popup_ref) {
        popup_ref->on_hidden = nullptr;
        popup_ref->on_activate = nullptr;
        popup_ref->panel->on_colour = nullptr;
    }
    if (swatch_ref) {
        swatch_ref->Unbind(wxEVT_LEFT_DOWN, &ColorParam::OnSwatchLeftDown, this);
        swatch_ref->Unbind(wxEVT_PAINT, &ColorParam::OnSwatchPaint, this);
    }
    if (button_ref) {
        button_ref->Unbind(wxEVT_BUTTON, &ColorParam::OnButton, this);
        button_ref->Unbind(wxEVT_MOTION, &ColorParam::OnButtonMotion, this);
        button_ref->Unbind(wxEVT_LEAVE_WINDOW, &ColorParam::OnButtonLeave, this);
    }
}

void ColorParam::SetValue(const colour3& c)
{
    value = c;
    UpdateSwatch();
}

bool ColorParam::Show(bool show)
{
    // When there is an extra window, its result replaces the swatch's result.
    bool answer = grid->Show(swatch_panel, show);
    if (extra_window)
        answer = grid->Show(extra_window, show);
    return answer;
}

void ColorParam::SetButtonColour(const wxColour& colour)
{
    if (button)
        button->SetBackgroundColour(colour);
}

void ColorParam::SetButtonLabel(const wxString& text)
{
    if (button)
        button->SetLabel(text);
}

void ColorParam::UpdateSwatch()
{
    // The label is drawn in a grey that label_grey derives from the same bytes as the background.
    const rgb_bytes bytes = encode_colour(value);
    swatch_panel->SetBackgroundColour(wxColour(bytes[0], bytes[1], bytes[2], 255));
    const std::uint8_t g = label_grey(bytes);
    swatch_panel->SetForegroundColour(wxColour(g, g, g, 255));
    swatch_panel->Refresh();
}

void ColorParam::OnSwatchPaint(wxPaintEvent&)
{
    wxPaintDC dc(swatch_panel);
    dc.SetFont(swatch_panel->GetFont());
    dc.SetTextForeground(swatch_panel->GetForegroundColour());
    const wxSize size = dc.GetSize();
    const wxSize text = dc.GetTextExtent(label);
    // Centred text: with a 100-pixel-wide swatch and 40-pixel-wide text, x is (100 - 40) / 2 = 30.
    dc.DrawText(label, (size.x - text.x) / 2, (size.y - text.y) / 2);
}

void ColorParam::OnSwatchLeftDown(wxMouseEvent&)
{
    // When the swatch's display is not found, display 0 is used.
    const int index = wxDisplay::GetFromWindow(swatch_panel);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    const wxSize size = popup->GetSize();
    const wxPoint mouse = wxGetMousePosition();
    // Only the horizontal place is limited; the popup may reach below the display.
    popup->Move(std::min(mouse.x, area.GetRight() + 1 - size.x - 24), mouse.y + 24);
    popup->SetColour(value);
    // Marks an opening that FinishOpening must report exactly once.
    open = true;
    popup->Show(true);
}

void ColorParam::OnColourPicked(const colour3& c)
{
    // The value is stored before the report, so a later final report sends this colour.
    value = c;
    if (on_changed)
        reports.live([this, c] { return on_changed(c, false); });
    UpdateSwatch();
}

void ColorParam::OnPopupActivate(bool active)
{
    if (!active)
        FinishOpening();
}

// The first of the ways a popup closes reports; a deactivation that follows an Escape
// finds the opening already finished.
void ColorParam::FinishOpening()
{
    // A second close of the same opening reports nothing.
    if (!open)
        return;
    open = false;
    if (on_changed)
        reports.final([this, c = value] { return on_changed(c, true); });
}

void ColorParam::OnButton(wxCommandEvent&)
{
    if (on_button)
        on_button();
}

void ColorParam::OnButtonMotion(wxMouseEvent&)
{
    // This fires on every mouse movement over the button, not only on entry.
    if (on_hover)
        on_hover(true);
}

void ColorParam::OnButtonLeave(wxMouseEvent&)
{
    if (on_hover)
        on_hover(false);
}

} // namespace app
