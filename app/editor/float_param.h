#pragma once

// A row for a float parameter: a right-aligned value field, a slider with the label drawn
// on it, and a "..." button or an empty panel that keeps the third column aligned. A
// slider drag reports every step live (final false) and the released value once as final
// (also when a modal box took the mouse away mid-drag);
// a typed value is clamped to the value range and reported live, then final when the page
// took it.

#include "app/core/edit/gesture_reports.h"
#include "app/editor/param.h"
#include "app/ui/zanto_slider.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <functional>

class wxGridBagSizer;

namespace app {

class FloatParam : public Param {
public:
    FloatParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
               std::function<bool(float, bool)> changed, std::function<void()> button_callback,
               std::function<void(bool)> hover, int columns, bool has_button, float slider_min, float slider_max,
               float value_min, float value_max);
    ~FloatParam() override;

    bool Show(bool show) override;
    void Enable() override;
    void Disable() override;
    void SetToolTip(wxToolTip* tip) override;

    // Shows a value, unclamped, without reporting.
    void SetValue(float v);
    float GetValue() const { return value; }
    void SetButtonColour(const wxColour& colour);
    void SetButtonLabel(const wxString& text);

    ZantorisWidgets::ZantoSlider* slider = nullptr;
    wxTextCtrl* field = nullptr;
    wxButton* button = nullptr;
    wxWindow* extra = nullptr;

protected:
    virtual void OnSliderTrack(wxScrollEvent& event);
    virtual void OnSliderRelease(wxScrollEvent& event);
    virtual void OnTextEnter(wxCommandEvent& event);
    virtual void OnKillFocus(wxFocusEvent& event);
    virtual void OnButton(wxCommandEvent& event);
    virtual void OnButtonMotion(wxMouseEvent& event);
    virtual void OnButtonLeave(wxMouseEvent& event);

private:
    void update_controls();
    float slider_value() const;

    float slider_min, slider_max;
    float value_min, value_max;
    float value = 1.0f;
    std::function<bool(float, bool)> on_change;
    std::function<void()> on_button;
    std::function<void(bool)> on_hover;
    // Orders the reports: a drag's end that comes during a live step's question waits for
    // it, and the end of a drag whose last step the page declined reports nothing.
    gesture_reports_t reports;

    wxWeakRef<ZantorisWidgets::ZantoSlider> slider_ref;
    wxWeakRef<wxTextCtrl> field_ref;
    wxWeakRef<wxButton> button_ref;
};

// How the editor shows a parameter value: "1.0", "0.500", "50.00", "2.5e+05".
wxString format_param_value(float value);

// A typed number: the whole text as a finite or infinite number (not NaN, not out of
// range); false otherwise.
bool parse_param_number(const wxString& text, double& out);

} // namespace app
