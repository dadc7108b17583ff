/*
 * Routes one-line text questions through a function-local handler that starts as the standard
 * text-entry dialog; swapping it hands back the old one so a test can put it back.
 */
#include "app/ui/text_entry.h"

#include <wx/textdlg.h>

#include <utility>

namespace app {
namespace {

std::optional<wxString> show_text_dialog(const text_request_t& r)
{
    wxTextEntryDialog dialog(r.parent, r.prompt, r.caption, r.value, wxTextEntryDialogStyle | wxCENTRE);
    // Any result but OK, including closing the window, counts as cancelled.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetValue();
}

text_entry_handler_t& handler()
{
    static text_entry_handler_t h = show_text_dialog;
    return h;
}

} // namespace

std::optional<wxString> ask_text(const text_request_t& request)
{
    return handler()(request);
}

text_entry_handler_t set_text_entry_handler(text_entry_handler_t next)
{
    if (!next)
        next = show_text_dialog;
    return std::exchange(handler(), std::move(next));
}

} // namespace app
