/*
 * Checks how a UI style is derived. is_dark_colour decides darkness; make_ui_style turns a
 * background, the size of an M, a colour and a page border into metrics and colours;
 * derive_ui_style reads those inputs from a live window.
 */
#include "app/ui/ui_style.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

namespace {

const wxColour grey240(240, 240, 240), grey110(110, 110, 110);

TEST(UiStyle, DarknessIsTheIntegerMeanBelowOneHundred)
{
    struct tcase {
        wxColour colour;
        bool dark;
    };
    // Worked means: 255+44+0 = 299, /3 = 99, dark; 255+45+0 = 300, /3 = 100, not dark; 100+100+99
    // = 299 gives 99, dark. The zero-alpha case shows alpha plays no part.
    for (const tcase& c : {tcase{{99, 99, 99}, true}, tcase{{255, 44, 0}, true}, tcase{{100, 100, 100}, false},
                           tcase{{255, 45, 0}, false}, tcase{{0, 0, 0}, true}, tcase{{100, 100, 99}, true},
                           tcase{{99, 99, 99, 0}, true}, tcase{{255, 255, 255}, false}})
        EXPECT_EQ(app::is_dark_colour(c.colour), c.dark) << c.colour.GetAsString(wxC2S_CSS_SYNTAX);
}

TEST(UiStyle, MetricsFollowTheWidthOfM)
{
    // Each metric is em_width times a factor, rounded half away from zero: 10/5 = 2 for
    // param_border, 10/4 for quarter_em, ×1.4 = 14 for the thumb, ×2.5 = 25 for buttons and ×5 =
    // 50 for text width. The text height of -1 leaves that to wx's default.
    const app::ui_style_t s = app::make_ui_style({200, 200, 200}, {10, 17}, *wxWHITE, 7);
    EXPECT_EQ(s.em_width, 10);
    EXPECT_EQ(s.em_height, 17);
    EXPECT_EQ(s.param_border, 2);
    EXPECT_EQ(s.quarter_em, 3); // 2.5 rounds away from zero
    EXPECT_EQ(s.em, 10);
    EXPECT_EQ(s.slider_thumb_size, wxSize(14, 14));
    EXPECT_EQ(s.button_size, wxSize(25, 25));
    EXPECT_EQ(s.text_size, wxSize(50, -1));
    EXPECT_EQ(s.slider_thumb_style, 3);
    EXPECT_EQ(s.page_border, 7);

    const app::ui_style_t wide = app::make_ui_style({200, 200, 200}, {13, 20}, *wxWHITE, 14);
    EXPECT_EQ(wide.param_border, 3);  // 2.6
    EXPECT_EQ(wide.quarter_em, 3);    // 3.25
    EXPECT_EQ(wide.slider_thumb_size, wxSize(18, 18)); // 18.2
    EXPECT_EQ(wide.button_size, wxSize(33, 33));       // 32.5
    EXPECT_EQ(wide.page_border, 14);
}

TEST(UiStyle, BackgroundChoosesTheColours)
{
    // 99 is dark and 100 is light, so these two backgrounds sit on either side of the threshold;
    // the expected dark contrast, 199, is 100 above the background.
    const app::ui_style_t dark = app::make_ui_style({99, 99, 99}, {10, 17}, *wxWHITE, 7);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(dark.background, wxColour(99, 99, 99));
    EXPECT_EQ(dark.contrast, wxColour(199, 199, 199));
    EXPECT_EQ(dark.icon_colour, grey240);
    EXPECT_EQ(dark.icon_dim_colour, wxColour(120, 120, 120));
    EXPECT_EQ(dark.icon_lit_colour, grey240);
    EXPECT_EQ(dark.slider_track_colour, wxColour(150, 150, 150));
    EXPECT_EQ(dark.slider_fill_colour, wxColour(170, 170, 170));

    const app::ui_style_t light = app::make_ui_style({100, 100, 100}, {10, 17}, *wxBLACK, 7);
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(light.contrast, wxColour(0, 0, 0));
    EXPECT_EQ(light.icon_colour, grey110);
    EXPECT_EQ(light.icon_dim_colour, wxColour(200, 200, 200));
    EXPECT_EQ(light.icon_lit_colour, grey110);
    EXPECT_EQ(light.slider_track_colour, wxColour(100, 100, 100));
    EXPECT_EQ(light.slider_fill_colour, wxColour(60, 60, 60));
    EXPECT_EQ(light.highlight_text_colour, *wxBLACK);
    EXPECT_EQ(light.icon_colour.Alpha(), 255);
}

TEST(UiStyle, WindowStyleReadsItsBackgroundAndFont)
{
    wxFrame* frame = wxtest::make_frame();
    frame->SetBackgroundColour(wxColour(30, 40, 50));
    // The frame's background averages (30+40+50)/3 = 40, so it is dark. em_width is measured with
    // the frame's own font and page_border passes through FromDIP, so both follow the display's
    // scaling.
    const app::ui_style_t s = app::derive_ui_style(frame);
    EXPECT_TRUE(s.dark);
    EXPECT_EQ(s.background, wxColour(30, 40, 50));
    EXPECT_EQ(s.em_width, frame->GetTextExtent("M").x);
    EXPECT_GT(s.em_width, 0);
    EXPECT_EQ(s.page_border, frame->FromDIP(7));
    wxtest::destroy_now(frame);
}

} // namespace
