#pragma once

// Every message box of the application core goes through message_box(), so that the core
// needs no windows and tests can answer the boxes. The GUI program points the handler at
// the toolkit's message box at start-up.

#include <wx/defs.h>
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace app {

// Shows `message` in a box titled `caption` and returns the button pressed (wxOK, wxYES,
// wxNO, wxCANCEL). `style` takes the toolkit's message-box flags.
using message_box_handler_t = std::function<int(const wxString& message, const wxString& caption, long style)>;

int message_box(const wxString& message, const wxString& caption, long style = wxOK | wxCENTRE);

// The same for a box that belongs to `parent`: the toolkit's box stands above it and is
// centred on it. The handler reads the parent through message_box_parent().
int message_box(wxWindow* parent, const wxString& message, const wxString& caption, long style = wxOK | wxCENTRE);

// The window the box being shown belongs to; null when its caller named none (the
// toolkit then takes the active window).
wxWindow* message_box_parent();

// Replaces the handler and returns the previous one. An empty handler restores the
// default, which writes the box's caption and message to the toolkit's log as an error
// and answers wxOK. Call on the GUI thread.
message_box_handler_t set_message_box_handler(message_box_handler_t handler);

} // namespace app
