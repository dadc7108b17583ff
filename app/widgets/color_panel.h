#pragma once

// The colour picker: a hue ring with a saturation/value square, six channel rows (R, G,
// B, H, S, V: a text field and a slider each), a hexadecimal field, the current and
// previous colours and two swatch lists (common and recently used colours). It holds one
// linear RGB colour; every control stays in step with it and every change the user makes
// is reported at once through on_colour (and a wxColorPanelEvent to the parent).

#include "app/core/edit/hsv.h"
#include "app/widgets/picker_style.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/geometry.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <functional>
#include <list>

namespace ZantorisWidgets {
class ZantoSlider;
}

namespace app {

class ColorWheelPanel;
class ColorListPanel;

using colour_list = std::list<colour3>;

class wxColorPanelEvent : public wxNotifyEvent {
public:
    wxColorPanelEvent(wxEventType type = wxEVT_NULL, int id = 0, const colour3& colour = {})
        : wxNotifyEvent(type, id), colour(colour)
    {
    }
    wxEvent* Clone() const override { return new wxColorPanelEvent(*this); }

    colour3 colour;
};

wxDECLARE_EVENT(wxEVT_COLOR_PANEL_CHANGED, wxColorPanelEvent);

class ColorPanel : public wxPanel {
public:
    enum channel { R, G, B, H, S, V };

    struct channel_row {
        wxStaticText* label = nullptr;
        wxPanel* field_panel = nullptr;
        wxTextCtrl* field = nullptr;
        ZantorisWidgets::ZantoSlider* slider = nullptr;
    };

    ColorPanel(wxWindow* parent, const picker_style_t& style, const colour_list& common,
               const colour_list& history, std::function<void(const colour3&)> on_colour);

    // Shows a colour; reports nothing.
    void SetColour(const colour3& c);
    // Copies the recently used colours and shows the newest as the previous colour.
    void SetHistory(const colour_list& list);

    // The process-wide ring bitmap: loaded from the resource file on first use; when
    // that fails, drawn by the program itself (one log line). Tests reload it from
    // another file.
    static const wxBitmap& hue_wheel();
    static void load_hue_wheel(const wxString& file);

    void UpdateControls();
    void NotifyColour();

    colour3 colour{1.0f, 0.2f, 0.2f};
    colour_list history;
    colour_list common;
    std::function<void(const colour3&)> on_colour;
    int drag_mode = 0; // 0 none, 1 hue, 2 saturation/value
    wxBitmap value_square;
    double value_square_hue = 0; // the hue value_square was made for

    ColorWheelPanel* wheel = nullptr;
    wxPanel* hex_panel = nullptr;
    wxTextCtrl* hex_field = nullptr;
    std::array<channel_row, 6> rows;
    wxPanel* separator = nullptr;
    wxStaticText* current_label = nullptr;
    wxPanel* current_swatch = nullptr;
    wxStaticText* common_label = nullptr;
    ColorListPanel* common_list = nullptr;
    wxStaticText* previous_label = nullptr;
    wxPanel* previous_swatch = nullptr;
    wxStaticText* history_label = nullptr;
    ColorListPanel* history_list = nullptr;

    // Wheel geometry, from the ring bitmap's size.
    double ring_radius() const;
    wxSize square_size() const;

private:
    void UpdateValueSquare(double hue);
    void ApplyField(int channel);
    void ApplyHex();
    void OnSlider(int channel);
    void OnSwatchClick(wxMouseEvent& event);
    void OnWheelLeftDown(wxMouseEvent& event);
    void OnWheelLeftUp(wxMouseEvent& event);
    void OnWheelMotion(wxMouseEvent& event);
    void OnWheelCaptureLost(wxMouseCaptureLostEvent& event);
    void PickHue(double dx, double dy);
    void PickSaturationValue(double dx, double dy);
    void set_from_hsv(double h, double s, double v);
    wxPoint2DDouble wheel_offset(const wxPoint& p) const;
};

} // namespace app
