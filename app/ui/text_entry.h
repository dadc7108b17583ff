#pragma once

// Every one-line text question of the program goes through ask_text(), so that tests can
// answer it (and see how it was asked) without a modal window.

#include <wx/string.h>

#include <functional>
#include <optional>

class wxWindow;

namespace app {

struct text_request_t {
    wxWindow* parent = nullptr;
    wxString prompt;
    wxString caption;
    wxString value; // the text the field starts with
};

// The entered text, or nothing when the user cancelled.
using text_entry_handler_t = std::function<std::optional<wxString>(const text_request_t&)>;

// Shows a wxTextEntryDialog centred on its parent unless a test has put its own handler in.
std::optional<wxString> ask_text(const text_request_t& request);

// Replaces the handler and returns the previous one; an empty one restores the dialog.
text_entry_handler_t set_text_entry_handler(text_entry_handler_t handler);

} // namespace app
