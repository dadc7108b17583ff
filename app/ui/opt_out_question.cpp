/*
 * Routes opt-out questions through one replaceable handler kept in a function-local static, which
 * starts as a wxRichMessageDialog whose answer joins the button pressed and the check box.
 */
#include "app/ui/opt_out_question.h"

#include <wx/richmsgdlg.h>

#include <utility>

namespace app {
namespace {

opt_out_answer_t rich_message_question(const opt_out_box_t& box)
{
    wxRichMessageDialog dialog(box.parent, box.message, box.caption, box.style);
    dialog.ShowCheckBox(box.check_label);
    const int button = dialog.ShowModal();
    // The check box is read after the modal loop ends, so it holds its state at closing.
    return {button, dialog.IsCheckBoxChecked()};
}

opt_out_question_handler_t& handler()
{
    static opt_out_question_handler_t h = rich_message_question;
    return h;
}

} // namespace

opt_out_answer_t ask_opt_out_question(const opt_out_box_t& box)
{
    return handler()(box);
}

opt_out_question_handler_t set_opt_out_question_handler(opt_out_question_handler_t next)
{
    if (!next)
        next = rich_message_question;
    return std::exchange(handler(), std::move(next));
}

} // namespace app
