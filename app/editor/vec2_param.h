#pragma once

// A row for a pair of floats (a size, a position, a centre): a label, two value fields,
// an optional "Constrain Proportions" toggle that keeps the pair's ratio while one value
// is typed, and an optional button. A typed pair reports a live step and, when the page
// took it, the final step.

#include "app/editor/param.h"

#include "scenix/vec.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>

#include <functional>

class wxGridBagSizer;

namespace app {

using vec2f = scenix::math::vec<float, 2>;

class Vec2Param : public Param {
public:
    Vec2Param(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
              std::function<bool(vec2f, bool)> changed, std::function<void()> button_callback, int columns,
              bool has_button, bool has_toggle, bool toggle_on, const wxBitmap& toggle_bitmap,
              const wxBitmap& toggle_pressed_bitmap, const vec2f& min, const vec2f& max, const wxBitmap& button_bitmap);
    ~Vec2Param() override;

    bool Show(bool show) override;
    void Enable() override;
    void Disable() override;
    void SetToolTip(wxToolTip* tip) override;

    // Shows a pair, unclamped, without reporting.
    void SetValue(const vec2f& v);
    const vec2f& GetValue() const { return value; }
    void SetButtonColour(const wxColour& colour);
    void SetButtonLabel(const wxString& text);

    wxTextCtrl* field_x = nullptr;
    wxTextCtrl* field_y = nullptr;
    wxButton* button = nullptr;
    wxWindow* extra = nullptr;
    wxBitmapToggleButton* toggle = nullptr;

protected:
    virtual void OnTextEnterX(wxCommandEvent& event);
    virtual void OnTextEnterY(wxCommandEvent& event);
    virtual void OnKillFocus(wxFocusEvent& event, int index);
    virtual void OnButton(wxCommandEvent& event);

private:
    void update_controls();
    void commit_from_enter(wxCommandEvent& event, int index);
    void on_field_kill_focus_x(wxFocusEvent& event) { OnKillFocus(event, 0); }
    void on_field_kill_focus_y(wxFocusEvent& event) { OnKillFocus(event, 1); }

    vec2f value{0.0f, 0.0f};
    vec2f min;
    vec2f max;
    std::function<bool(vec2f, bool)> on_change;
    std::function<void()> on_button;

    wxWeakRef<wxTextCtrl> field_x_ref;
    wxWeakRef<wxTextCtrl> field_y_ref;
    wxWeakRef<wxButton> button_ref;
};

// The pair a commit takes from the two typed numbers: with the proportions kept, the
// other component follows the typed one by the old ratio (unless the old typed component
// is 0); then each component is clamped to its range.
struct vec2_commit_t {
    vec2f unclamped;
    vec2f clamped;
};
vec2_commit_t vec2_commit(const vec2f& old_value, const vec2f& typed, int index, bool keep_ratio, const vec2f& min,
                          const vec2f& max);

} // namespace app
