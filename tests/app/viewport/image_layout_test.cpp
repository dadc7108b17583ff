/*
 * Checks the pure arithmetic that places a rendered image on the GL canvas, with no window
 * involved. A helper fills the layout input with the fit mode and the render and canvas sizes;
 * tests add scroll-bar state where needed. image_rect, plan_scroll_bars, window_to_image and
 * tip_window_origin are then each compared with worked expected numbers.
 */
#include "app/viewport/image_layout.h"

#include <gtest/gtest.h>

namespace {

app::image_layout_input_t layout(bool fit, int rw, int rh, int cw, int ch)
{
    app::image_layout_input_t in;
    in.fit = fit;
    in.render_width = rw;
    in.render_height = rh;
    in.canvas_width = cw;
    in.canvas_height = ch;
    return in;
}

TEST(ImageLayout, ImageRectangle)
{
    struct row {
        const char* what;
        app::image_layout_input_t in;
        int x, y, w, h;
    };
    // Worked rows. Wide fit: width 800 - 2 = 798, height 1080 * 798 / 1920 = 448.9, truncated to
    // 448, and y = (600 - 448) / 2 = 76. Tall fit: height 598, width 336, x = (800 - 336) / 2 =
    // 232. 1:1 centring: (800 - 640) / 2 = 80.
    const row rows[] = {
        {"fit, wide image letterboxed", layout(true, 1920, 1080, 800, 600), 1, 76, 798, 448},
        {"fit, tall image pillarboxed", layout(true, 1080, 1920, 800, 600), 232, 1, 336, 598},
        {"1:1, centred", layout(false, 640, 480, 800, 600), 80, 60, 640, 480},
        {"1:1, small render", layout(false, 64, 48, 200, 200), 68, 76, 64, 48},
        // GL counts from the bottom: the odd spare row lies below, the top edge at window row 50.
        {"1:1, odd spare height", layout(false, 100, 100, 200, 201), 50, 51, 100, 100},
    };
    for (const row& r : rows) {
        const app::image_rect_t rect = app::image_rect(r.in);
        EXPECT_EQ(rect.x, r.x) << r.what;
        EXPECT_EQ(rect.y, r.y) << r.what;
        EXPECT_EQ(rect.width, r.w) << r.what;
        EXPECT_EQ(rect.height, r.h) << r.what;
    }
}

TEST(ImageLayout, ScrollBarsOnlyWhenTheImageAndItsMarginDoNotFit)
{
    const app::scroll_bar_plan_t fits = app::plan_scroll_bars(layout(false, 640, 480, 800, 600));
    EXPECT_FALSE(fits.horizontal);
    EXPECT_FALSE(fits.vertical);

    // Both needed: each range also makes room for the other bar.
    const app::scroll_bar_plan_t both = app::plan_scroll_bars(layout(false, 1920, 1080, 800, 600));
    EXPECT_TRUE(both.horizontal);
    EXPECT_TRUE(both.vertical);
    EXPECT_EQ(both.horizontal_range, 1180);
    EXPECT_EQ(both.vertical_range, 540);

    // Fitted images never scroll.
    const app::scroll_bar_plan_t fitted = app::plan_scroll_bars(layout(true, 1920, 1080, 800, 600));
    EXPECT_FALSE(fitted.horizontal || fitted.vertical);

    // A shown bar's room counts as free: 781 wide with the vertical bar shown is 801 without it,
    // enough for 760 + 40, so no horizontal bar.
    app::image_layout_input_t shown = layout(false, 760, 2000, 781, 600);
    shown.vertical.shown = true;
    const app::scroll_bar_plan_t plan = app::plan_scroll_bars(shown);
    EXPECT_FALSE(plan.horizontal);
    EXPECT_TRUE(plan.vertical);
    // No extra 20 here, because no horizontal bar is planned.
    EXPECT_EQ(plan.vertical_range, 2000 + 40 - 600);
}

TEST(ImageLayout, ScrolledImageFollowsTheHorizontalBar)
{
    app::image_layout_input_t in = layout(false, 1920, 1080, 800, 600);
    in.horizontal = {true, 590, 1180};
    // Margin 20 minus the 590 pixels scrolled away.
    EXPECT_EQ(app::image_rect(in).x, 20 - 590);
    // The canvas's left edge shows the image pixel scrolled away minus the margin.
    const int left[2] = {0, 0};
    int image[2];
    app::window_to_image(in, left, image);
    EXPECT_EQ(image[0], 570);
}

TEST(ImageLayout, WindowToImage)
{
    struct row {
        const char* what;
        app::image_layout_input_t in;
        int window[2];
        int image[2];
    };
    // Window points outside the image are not clamped: 1:1 window 0 minus the image origin 68,76
    // gives -68,-76.
    const row rows[] = {
        {"fit, canvas centre is the image centre", layout(true, 1920, 1080, 800, 600), {400, 300}, {960, 540}},
        {"fit, the rectangle's corner is pixel 0", layout(true, 1920, 1080, 800, 600), {1, 76}, {0, 0}},
        {"1:1, image centre", layout(false, 64, 48, 200, 200), {100, 100}, {32, 24}},
        {"1:1, outside the image", layout(false, 64, 48, 200, 200), {0, 0}, {-68, -76}},
        {"1:1, odd spare height: top row", layout(false, 100, 100, 200, 201), {50, 50}, {0, 0}},
    };
    for (const row& r : rows) {
        int image[2] = {-999, -999};
        app::window_to_image(r.in, r.window, image);
        EXPECT_EQ(image[0], r.image[0]) << r.what;
        EXPECT_EQ(image[1], r.image[1]) << r.what;
    }
}

TEST(ImageLayout, TipBubbleCentredBelowTheMouse)
{
    const int mouse[2] = {400, 300};
    // Both widths give 320, because the half width is an integer: 400 - 161 / 2 = 400 - 80. The
    // bubble sits 20 pixels below the mouse.
    for (int width : {160, 161}) {
        int origin[2];
        app::tip_window_origin(mouse, width, origin);
        EXPECT_EQ(origin[0], 320) << width;
        EXPECT_EQ(origin[1], 320) << width;
    }
}

} // namespace
