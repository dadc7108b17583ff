/*
 * Checks how place_windows lays out the library, main and editor windows side by side on a
 * display's client area, plus the hidden window's rectangle, for an area at the origin, one on a
 * second display and one whose widths have to be truncated.
 */
#include "app/application/window_placement.h"

#include <gtest/gtest.h>

namespace {

struct placement_case_t {
    const char* name;
    wxRect area;
    wxRect library, main, editor, hidden;
};

TEST(window_placement, side_by_side_on_the_client_area)
{
    // In the first case 1940 less four 5-pixel gaps is 1920, and 0.2 and 0.6 of that are 384 and
    // 1152, so 5 + 384 + 5 + 1152 + 5 + 384 + 5 = 1940.
    const placement_case_t cases[] = {
        {"1940 x 1050 at the origin", wxRect(0, 0, 1940, 1050), wxRect(5, 5, 384, 1040), wxRect(394, 5, 1152, 1040),
         wxRect(1551, 5, 384, 1040), wxRect(25, 5, 384, 1040)},
        // x stays absolute on a second display; y follows the area's top.
        {"second display at x 1920", wxRect(1920, 30, 1940, 1050), wxRect(5, 35, 384, 1040), wxRect(394, 35, 1152, 1040),
         wxRect(1551, 35, 384, 1040), wxRect(25, 35, 384, 1040)},
        // 0.2 * 1004 = 200.8 and 0.6 * 1004 = 602.4: both truncated.
        {"widths truncated", wxRect(0, 0, 1024, 768), wxRect(5, 5, 200, 758), wxRect(210, 5, 602, 758),
         wxRect(817, 5, 200, 758), wxRect(25, 5, 200, 758)},
    };
    for (const placement_case_t& c : cases) {
        const app::window_placement_t p = app::place_windows(c.area);
        EXPECT_EQ(p.library, c.library) << c.name;
        EXPECT_EQ(p.main, c.main) << c.name;
        EXPECT_EQ(p.editor, c.editor) << c.name;
        EXPECT_EQ(p.hidden, c.hidden) << c.name;
    }
}

} // namespace
