#pragma once

// Every folder dialog goes through choose_folder(), so that tests can answer it (and see
// how it was filled in) without a modal window.

#include <wx/string.h>

#include <functional>
#include <optional>

class wxWindow;

namespace app {

struct folder_request_t {
    wxWindow* parent = nullptr;
    wxString message;
    wxString default_folder;
};

// The chosen folder, or nothing when the user cancelled.
using folder_chooser_t = std::function<std::optional<wxString>(const folder_request_t&)>;

// Shows a wxDirDialog (default style) unless a test has put its own chooser in.
std::optional<wxString> choose_folder(const folder_request_t& request);

// Replaces the chooser and returns the previous one; an empty one restores the dialog.
folder_chooser_t set_folder_chooser(folder_chooser_t chooser);

} // namespace app
