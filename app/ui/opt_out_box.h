#pragma once

// A warning the user can turn off: a message box with a "Don't show this message again"
// style check box. It goes through a replaceable function, so that tests can answer it
// (and tick the box) without a modal window.

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace app {

struct opt_out_box_t {
    wxWindow* parent = nullptr;
    wxString message;
    wxString caption;
    long style = 0;
    wxString check_label;
};

// Shows the box; answers whether the check box was ticked when it closed.
using opt_out_box_handler_t = std::function<bool(const opt_out_box_t&)>;

bool show_opt_out_box(const opt_out_box_t& box);

// Replaces the handler and returns the previous one; an empty one restores the dialog
// (a wxRichMessageDialog).
opt_out_box_handler_t set_opt_out_box_handler(opt_out_box_handler_t handler);

} // namespace app
