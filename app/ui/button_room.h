#pragma once

// Small square buttons of the parameter rows. The style asks for a size that holds a
// 16-pixel icon or a short label on a platform with thin button frames; GTK's theme puts
// more padding and border around a button's content and warns ("Negative content width")
// for every button allocated less. A button gets the style's size or the room its theme
// needs, whichever is larger in each direction.

#include <wx/gdicmn.h>

class wxAnyButton;

namespace app {

// The size to give `button`: `wanted`, grown to the button's own best size. Call it after
// the button has its label or bitmap; text buttons need wxBU_EXACTFIT, else their best
// size is the toolkit's standard (wide) button.
wxSize button_room(const wxAnyButton& button, const wxSize& wanted);

// Gives `button` that size as its current and minimum size.
void fit_button(wxAnyButton& button, const wxSize& wanted);

} // namespace app
