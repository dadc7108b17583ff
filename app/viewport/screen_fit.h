#pragma once

// Keeps a popup that follows the mouse whole on the mouse's screen.

namespace app {

// Moves `origin`, the top-left corner of a bubble of size `bubble` (w, h) placed 20 pixels
// below the mouse (tip_window_origin), into `screen` (x, y, w, h): sideways at the screen's
// edges, and to 20 pixels above the mouse when there is no room below, so that it never
// covers the point under the mouse. A bubble wider than the screen keeps its left edge on it.
void fit_tip_on_screen(const int mouse[2], const int bubble[2], const int screen[4], int origin[2]);

} // namespace app
