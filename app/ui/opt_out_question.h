#pragma once

// A question the user can turn off: a message box with buttons and a "Don't show this
// message again" style check box, whose answer is both the button and the check box. It
// goes through a replaceable function, so that tests can answer it without a modal window.

#include "app/ui/opt_out_box.h"

#include <functional>

namespace app {

struct opt_out_answer_t {
    // The button pressed: wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO.
    int button = 0;
    bool checked = false;
};

using opt_out_question_handler_t = std::function<opt_out_answer_t(const opt_out_box_t&)>;

opt_out_answer_t ask_opt_out_question(const opt_out_box_t& box);

// Replaces the handler and returns the previous one; an empty one restores the dialog
// (a wxRichMessageDialog).
opt_out_question_handler_t set_opt_out_question_handler(opt_out_question_handler_t handler);

} // namespace app
