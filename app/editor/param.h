#pragma once

// The base of the editor's parameter rows. A row is not a window: it makes its controls as
// children of the page (or of a panel in it), puts them into the page's sizer and reports
// edits through callbacks. The controls belong to their parent window; the row owns only
// its callbacks.

#include "app/ui/ui_style.h"

#include <wx/gdicmn.h>

class wxButton;
class wxSizer;
class wxToolTip;
class wxWindow;

namespace app {

class Param {
public:
    Param(wxWindow* parent, const ui_style_t& style, wxSizer* sizer, int columns, int row);
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    // Shows or hides every control of the row through its sizer.
    virtual bool Show(bool show) = 0;
    virtual void Enable() {}
    virtual void Disable() {}
    // The tooltip of the row's button, which takes it over; nothing for a row without one.
    virtual void SetToolTip(wxToolTip* tip);

protected:
    // The row's "..." button: the style's button size, or more where the theme's padding
    // and border need it.
    wxButton* make_text_button(wxWindow* parent) const;

    wxSizer* sizer;
    int columns;
    int row;
    int border;
    wxSize text_size;
    wxSize button_size;
};

} // namespace app
