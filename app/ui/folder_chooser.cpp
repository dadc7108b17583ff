/*
 * Routes folder dialogs through one replaceable function kept in a function-local static, which
 * starts as the real wxDirDialog.
 */
#include "app/ui/folder_chooser.h"

#include <wx/dirdlg.h>

#include <utility>

namespace app {
namespace {

std::optional<wxString> show_folder_dialog(const folder_request_t& r)
{
    wxDirDialog dialog(r.parent, r.message, r.default_folder);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath();
}

folder_chooser_t& chooser()
{
    static folder_chooser_t c = show_folder_dialog;
    return c;
}

} // namespace

std::optional<wxString> choose_folder(const folder_request_t& request)
{
    return chooser()(request);
}

folder_chooser_t set_folder_chooser(folder_chooser_t next)
{
    // Calling an empty std::function throws, so an empty one is swapped for the dialog.
    if (!next)
        next = show_folder_dialog;
    return std::exchange(chooser(), std::move(next));
}

} // namespace app
