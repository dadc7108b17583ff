#pragma once

// A row for a boolean parameter: one check box whose text is the label. It reports every
// click; it shows checked, unchecked or, when the page sets it, undetermined (several
// objects that differ). The user can only toggle between checked and unchecked.

#include "app/editor/param.h"

#include <wx/checkbox.h>
#include <wx/weakref.h>

#include <functional>

class wxGridBagSizer;

namespace app {

class BoolParam : public Param {
public:
    // In grid cell (row, 0) over two columns.
    BoolParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
              std::function<bool(bool)> changed);
    // Inserted into a list sizer at `index`.
    BoolParam(wxWindow* parent, const ui_style_t& style, wxSizer* list, int index, const wxString& label,
              std::function<bool(bool)> changed);
    ~BoolParam() override;

    bool Show(bool show) override;
    void Enable() override;
    void Disable() override;

    // Shows a state without reporting: 0 unchecked, 1 checked, 2 undetermined.
    void SetValue(int state);
    void SetValue(bool checked);

    wxCheckBox* check_box = nullptr;
    int state = wxCHK_CHECKED;

private:
    void create(wxWindow* parent, const wxString& label);
    void OnCheckBox(wxCommandEvent& event);
    void update_check_box();

    wxWeakRef<wxCheckBox> check_box_ref;
    std::function<bool(bool)> on_changed;
};

} // namespace app
