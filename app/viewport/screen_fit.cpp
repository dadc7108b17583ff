#include "app/viewport/screen_fit.h"

#include <algorithm>

namespace app {

void fit_tip_on_screen(const int mouse[2], const int bubble[2], const int screen[4], int origin[2])
{
    constexpr int gap = 20;
    const int right = screen[0] + screen[2], bottom = screen[1] + screen[3];
    // The left edge wins on a screen narrower than the bubble: the text starts there.
    origin[0] = std::max(screen[0], std::min(origin[0], right - bubble[0]));
    if (origin[1] + bubble[1] > bottom)
        origin[1] = std::max(screen[1], mouse[1] - gap - bubble[1]);
}

} // namespace app
