#pragma once

// Where start-up puts its windows on the display's client area: the library, the main
// window and the editor side by side (a fifth, three fifths and a fifth of the width, 5
// pixels apart), and the hidden selection manager and outliner where the library is.

#include <wx/gdicmn.h>

namespace app {

struct window_placement_t {
    wxRect library;
    wxRect main;
    wxRect editor;
    wxRect hidden; // the selection manager and the outliner
};

// The x positions of the library and the hidden windows are absolute (5 and 25), not
// offsets from the client area's left edge.
window_placement_t place_windows(const wxRect& client_area);

} // namespace app
