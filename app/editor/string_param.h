#pragma once

// A row for a UTF-8 text parameter (a name): a label and a text field. Leaving the field
// or pressing Enter reports the text once when it changed; there is no live step.

#include "app/editor/param.h"

#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

class wxBoxSizer;
class wxGridBagSizer;

namespace app {

class StringParam : public Param {
public:
    // Label in grid cell (row, 0) when there is one, the field in (row, 1).
    StringParam(wxWindow* parent, const ui_style_t& style, wxGridBagSizer* grid, int row, const wxString& label,
                std::function<bool(const std::string&)> changed);
    // Inserted into a list sizer at `index`: label, field and, with three columns, a panel
    // of the button's size, in one horizontal box.
    StringParam(wxWindow* parent, const ui_style_t& style, wxSizer* list, int index, const wxString& label,
                std::function<bool(const std::string&)> changed, int columns);
    ~StringParam() override;

    bool Show(bool show) override;
    void Enable() override;
    void Disable() override;

    // Shows a text without reporting. Bytes that are not UTF-8 (names from imported files)
    // show as U+FFFD; the row then keeps the shown form, so leaving the field unchanged
    // reports nothing.
    void SetValue(const std::string& utf8);
    const std::string& GetValue() const { return text; }

    wxBoxSizer* box = nullptr;
    wxTextCtrl* field = nullptr;
    wxPanel* spacer = nullptr;

private:
    void bind();
    void OnKillFocus(wxFocusEvent& event);
    void OnTextEnter(wxCommandEvent& event);

    std::string text;
    std::function<bool(const std::string&)> on_change;
    wxWeakRef<wxTextCtrl> field_ref;
};

} // namespace app
