#pragma once

// The pop-up that edits one scatter entry: the asset's thumbnail above its proportion,
// alignment, biases, random offsets, rotation ranges and scale range. It has no OK or
// Cancel: an accepted field counts at once and is reported through the change callback;
// the pop-up hides when it loses activation.

#include "plexo/any_map.h"

#include <wx/dialog.h>

#include <functional>
#include <vector>

class wxChoice;
class wxStaticBitmap;
class wxTextCtrl;

namespace app {

class app_manager_t;

// One row of the editor: a float field with its range and the value it shows when the
// entry lacks one, or a choice.
struct scatter_edit_field_t {
    const char* label;
    enum kind_t { number, align, direction } kind;
    plexo::ustring key;
    float lowest, highest;
    float shown_when_missing;
    plexo::ustring choice_when_missing;
};

// The 19 rows in the order the editor shows them.
const std::vector<scatter_edit_field_t>& scatter_edit_fields();

class ScatterEditDlg : public wxDialog {
public:
    ScatterEditDlg(wxWindow* parent, app_manager_t* app, const wxString& title, const wxPoint& position, const wxSize& size,
                   long style);
    ~ScatterEditDlg() override;

    // Takes a copy of `entry` and the callback (dropping the previous one), shows the
    // entry and its thumbnail, and shows the pop-up beside its parent.
    void edit(const plexo::any_map& entry, std::function<void()> on_change);
    void UpdateControls();

    const plexo::any_map& get_params() const { return params; }
    // The control of a row (wxTextCtrl or wxChoice), by the row's index.
    wxWindow* control(std::size_t row) const { return controls[row]; }
    wxStaticBitmap* get_thumbnail() const { return thumbnail; }

    void OnKillFocus(wxFocusEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);

private:
    // The row of a control; -1 for none.
    int row_of(const wxObject* control) const;
    void place_beside_parent();

    app_manager_t* app;
    std::function<void()> on_change;
    plexo::any_map params;
    wxSize thumb_size{128, 128};
    wxStaticBitmap* thumbnail = nullptr;
    std::vector<wxWindow*> controls;
};

// Where the pop-up goes: right of the parent with a 10-pixel gap, or left of it when it
// would reach past the display's width; at the parent's top.
wxPoint scatter_edit_position(const wxRect& parent, int own_width, int display_width);

} // namespace app
