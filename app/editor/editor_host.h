#pragma once

// What the editor needs of the window that owns the document's commands (the main
// window): the command target and the look every page copies. The
// editor finds it among its ancestors, so a page, a row or the Editor itself never names
// the main window's class.

#include "app/core/commands/command_target.h"
#include "app/ui/ui_style.h"


#include <wx/string.h>

class wxWindow;

namespace app {

struct editor_host_t : command_target_t {
    virtual const ui_style_t& editor_style() const = 0;
    // The saved project's file; empty while the document is untitled. Image paths are
    // stored relative to its folder.
    virtual wxString project_file() const { return wxString(); }
    // Camera tools the camera page starts: picking the focal distance in the viewport and
    // levelling the current camera into a two-point perspective.
    virtual void pick_focus_point() {}
    virtual void set_two_point_perspective() {}
    // Show Advanced on the material page: switches the learning mode, as the main window's
    // own command does.
    virtual void toggle_learning_mode() {}
};

// The nearest window from `window` up its parents that is an editor host; null when there
// is none.
editor_host_t* find_editor_host(wxWindow* window);

} // namespace app
