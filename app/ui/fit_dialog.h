#pragma once

// Sizes a dialog around its sizer by its client area, never by its outer size. The toolkit
// learns the size of the window manager's frame only once the first decorated window shows
// (a maximised or undecorated window does not tell it); an outer size set before then, as
// wxWindow::Fit() sets it, is kept when the frame becomes known, and the frame is taken out
// of the client area, squeezing the controls.

class wxDialog;

namespace app {

// The dialog's client area as its sizer needs it, at least its minimum size. Call it once
// the sizer holds every control, and again when the controls change.
void fit_dialog(wxDialog& dialog);

} // namespace app
