#pragma once

// Every file dialog of the main window goes through choose_file(), so that tests can
// answer it (and see how it was filled in) without a modal window.

#include <wx/string.h>

#include <functional>
#include <optional>

class wxWindow;

namespace app {

struct file_request_t {
    wxWindow* parent = nullptr;
    wxString message;
    wxString default_folder;
    wxString default_file;
    wxString wildcard;
    long style = 0;
};

// The chosen path, or nothing when the user cancelled.
using file_chooser_t = std::function<std::optional<wxString>(const file_request_t&)>;

// Shows a wxFileDialog (window name "filedlg") unless a test has put its own chooser in.
std::optional<wxString> choose_file(const file_request_t& request);

// Replaces the chooser and returns the previous one; an empty one restores the dialog.
file_chooser_t set_file_chooser(file_chooser_t chooser);

} // namespace app
