/*
 * Checks the focus-pick hint placement in two steps: tip_window_origin centres the bubble below
 * the mouse, then fit_tip_on_screen moves it inside a screen given as x, y, width, height. The
 * rows push the bubble against each screen edge, onto a second screen and onto a screen narrower
 * than the bubble.
 */
#include "app/viewport/image_layout.h"
#include "app/viewport/screen_fit.h"

#include <gtest/gtest.h>

namespace {

// The focus-pick hint as the main window places it: centred 20 pixels below the mouse, then
// kept on the screen.
TEST(ScreenFit, TipBubbleFollowsTheMouseAndStaysOnScreen)
{
    struct row {
        const char* what;
        int mouse[2], bubble[2], screen[4];
        int origin[2];
    };
    // Worked cases. Bottom edge: 1050 + 20 + 40 = 1110 > 1080, so the bubble goes above at 1050 -
    // 20 - 40 = 990. Just fits: 1020 + 20 + 40 = 1080 exactly, so it stays below. Right edge: 1900
    // - 80 is clamped to 1920 - 160 = 1760. Second screen: 1850 is raised to that screen's left
    // edge, 1920.
    const row rows[] = {
        {"room everywhere: centred below", {400, 300}, {161, 40}, {0, 0, 1920, 1080}, {320, 320}},
        {"right edge: shifted left", {1900, 300}, {160, 40}, {0, 0, 1920, 1080}, {1760, 320}},
        {"left edge: shifted right", {10, 300}, {160, 40}, {0, 0, 1920, 1080}, {0, 320}},
        {"bottom edge: above the mouse", {400, 1050}, {160, 40}, {0, 0, 1920, 1080}, {320, 990}},
        {"just fits below", {400, 1020}, {160, 40}, {0, 0, 1920, 1080}, {320, 1040}},
        {"bottom right corner", {1919, 1079}, {160, 40}, {0, 0, 1920, 1080}, {1760, 1019}},
        {"second screen to the right, at its left edge", {1930, 500}, {160, 40}, {1920, 0, 1280, 1024}, {1920, 520}},
        {"screen narrower than the bubble", {50, 50}, {160, 40}, {0, 0, 100, 400}, {0, 70}},
    };
    for (const row& r : rows) {
        int origin[2] = {-999, -999};
        app::tip_window_origin(r.mouse, r.bubble[0], origin);
        app::fit_tip_on_screen(r.mouse, r.bubble, r.screen, origin);
        EXPECT_EQ(origin[0], r.origin[0]) << r.what;
        EXPECT_EQ(origin[1], r.origin[1]) << r.what;
    }
}

} // namespace
