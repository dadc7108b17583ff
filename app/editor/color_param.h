#pragma once

// An editor-page row for one colour parameter: a swatch in the colour with the label
// centred on it, an optional small button at the end. A click on the swatch opens the
// colour popup under the pointer; every colour picked there is reported at once as a
// live change (final false), and closing the popup (a click elsewhere or Escape) reports
// the row's colour once as the final change.

#include "app/core/edit/gesture_reports.h"
#include "app/core/edit/hsv.h"
#include "app/editor/param.h"
#include "app/widgets/picker_style.h"
#include "app/widgets/rgb_ctrl.h"

#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <functional>

namespace app {

class ColorParam : public Param {
public:
    ColorParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
               std::function<bool(colour3, bool)> on_changed, std::function<void()> on_button,
               std::function<void(bool)> on_hover, int columns, bool has_button);
    // The windows belong to their parents and may outlive the row: they are cut off
    // from it here.
    ~ColorParam() override;

    // Shows a colour; reports nothing.
    void SetValue(const colour3& c);
    bool Show(bool show) override;
    void SetButtonColour(const wxColour& colour);
    void SetButtonLabel(const wxString& text);

    const colour3& GetValue() const { return value; }

    wxPanel* swatch_panel = nullptr;
    wxButton* button = nullptr;
    wxWindow* extra_window = nullptr;
    RGBCtrl* popup = nullptr;

protected:
    virtual void OnSwatchLeftDown(wxMouseEvent& event);
    virtual void OnButton(wxCommandEvent& event);
    virtual void OnSwatchPaint(wxPaintEvent& event);
    virtual void OnButtonMotion(wxMouseEvent& event);
    virtual void OnButtonLeave(wxMouseEvent& event);

private:
    void UpdateSwatch();
    void OnColourPicked(const colour3& c);
    void OnPopupActivate(bool active);
    void FinishOpening();

    wxGridBagSizer* grid;
    wxWeakRef<wxPanel> swatch_ref;
    wxWeakRef<wxButton> button_ref;
    wxWeakRef<RGBCtrl> popup_ref;
    wxString label;
    colour3 value{1.0f, 1.0f, 1.0f};
    bool open = false; // between the swatch click and the popup's closing
    // A close during a live step's question waits for it; the close after a declined step
    // reports nothing (the declined step ended the gesture).
    gesture_reports_t reports;
    std::function<bool(colour3, bool)> on_changed;
    std::function<void()> on_button;
    std::function<void(bool)> on_hover;
};

} // namespace app
