/*
 * Routes opt-out message boxes through one replaceable handler held in a function-local static,
 * which starts as a wxRichMessageDialog with the check box.
 */
#include "app/ui/opt_out_box.h"

#include <wx/richmsgdlg.h>

#include <utility>

namespace app {

namespace {

bool rich_message_dialog(const opt_out_box_t& box)
{
    wxRichMessageDialog dialog(box.parent, box.message, box.caption, box.style);
    dialog.ShowCheckBox(box.check_label);
    // The pressed button is ignored; only the check box state is returned.
    dialog.ShowModal();
    return dialog.IsCheckBoxChecked();
}

opt_out_box_handler_t& handler()
{
    static opt_out_box_handler_t h = rich_message_dialog;
    return h;
}

} // namespace

bool show_opt_out_box(const opt_out_box_t& box)
{
    return handler()(box);
}

opt_out_box_handler_t set_opt_out_box_handler(opt_out_box_handler_t next)
{
    if (!next)
        next = rich_message_dialog;
    return std::exchange(handler(), std::move(next));
}

} // namespace app
