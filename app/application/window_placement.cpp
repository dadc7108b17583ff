/*
 * Splits a display's client area into the start-up window rectangles.
 */
#include "app/application/window_placement.h"

namespace app {

window_placement_t place_windows(const wxRect& area)
{
    const float w = static_cast<float>(area.width - 20);
    // Example: an area 1920 wide gives w = 1900, so side = 380 and middle = 1140, and the editor
    // starts at 5 + 380 + 5 + 1140 + 5 = 1535.
    const int side = static_cast<int>(0.2 * w);
    const int middle = static_cast<int>(0.6 * w);
    const int top = area.y + 5;
    const int height = area.height - 10;

    window_placement_t p;
    p.library = wxRect(5, top, side, height);
    p.main = wxRect(5 + side + 5, top, middle, height);
    p.editor = wxRect(5 + side + 5 + middle + 5, top, side, height);
    p.hidden = wxRect(25, top, side, height);
    return p;
}

} // namespace app
