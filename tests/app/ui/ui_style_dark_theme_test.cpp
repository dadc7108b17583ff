// The theme is chosen when the toolkit starts, so this program asks for the dark one
// before main() runs.

#include "app/ui/ui_style.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const bool dark_theme_requested = ::setenv("GTK_THEME", "Adwaita:dark", 1) == 0;

TEST(UiStyleDarkTheme, DarkSystemThemeGivesDarkStyleAndLightIcons)
{
    ASSERT_TRUE(dark_theme_requested);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "style");
    const app::ui_style_t s = app::derive_ui_style(frame);
    EXPECT_TRUE(s.dark) << s.background.GetAsString(wxC2S_CSS_SYNTAX);
    EXPECT_EQ(s.icon_colour, wxColour(240, 240, 240));
    EXPECT_EQ(s.icon_lit_colour, wxColour(240, 240, 240));
    EXPECT_EQ(s.icon_dim_colour, wxColour(120, 120, 120));
    wxtest::destroy_now(frame);
}

} // namespace
