/*
 * Routes file dialogs through one replaceable function held in a function-local static, which
 * starts as the real wxFileDialog.
 */
#include "app/ui/file_chooser.h"

#include <wx/filedlg.h>

#include <utility>

namespace app {
namespace {

std::optional<wxString> show_file_dialog(const file_request_t& r)
{
    wxFileDialog dialog(r.parent, r.message, r.default_folder, r.default_file, r.wildcard, r.style, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    // Any result but OK, such as Cancel, counts as no choice.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath();
}

file_chooser_t& chooser()
{
    static file_chooser_t c = show_file_dialog;
    return c;
}

} // namespace

std::optional<wxString> choose_file(const file_request_t& request)
{
    return chooser()(request);
}

file_chooser_t set_file_chooser(file_chooser_t next)
{
    if (!next)
        next = show_file_dialog;
    // The old chooser is handed back so that a test can put it back when done.
    return std::exchange(chooser(), std::move(next));
}

} // namespace app
