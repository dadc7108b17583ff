/*
 * Builds the main window into a plain frame with build_main_window and checks what appears on
 * screen. The checks cover the welcome status text, a canvas in the style's background colour, the
 * toolbar icons, the grid holding the canvas and scroll bars, and scroll reports. The fixture
 * shows the frame and pumps events, so layout and painting finish before a test reads positions or
 * takes a screenshot. settings is read when the window is built, so a derived fixture sets a key
 * before calling the base SetUp.
 */
#include "app/main_frame/main_window_layout.h"

#include "app/core/document/app_keys.h"
#include "app/ui/collapsible_pane.h"
#include "app/ui/command_ids.h"
#include "app/ui/zanto_scroll_bar.h"
#include "app/viewport/gl_canvas.h"
#include "main_frame_test_support.h"

#include "support/screenshot.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <string>

namespace {

// Per-channel match within a tolerance, ignoring alpha. For example, a tolerance of 2 accepts
// (201,199,200) for (200,200,200).
bool near(const wxColour& a, const wxColour& b, int tolerance)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

class MainWindowLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        frame = new wxFrame(nullptr, wxID_ANY, "Lumivex", wxPoint(20, 20), wxSize(1000, 720),
                            wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
        // The scroll callback appends each reported position to scrolled, which
        // ScrollBarsReportToTheOwner reads.
        app::build_main_window(frame, nullptr, settings, 0, [&](int p) { scrolled.push_back(p); }, parts);
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
        // Extra pumping lets pending paint and size events run before the tests look at the
        // screen.
        wxtest::pump(300);
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    plexo::any_map settings;
    wxFrame* frame = nullptr;
    app::main_window_parts_t parts;
    std::vector<int> scrolled;
};

TEST_F(MainWindowLayoutTest, NothingRenderedShowsBackgroundIconsAndWelcome)
{
    ASSERT_EQ(frame->GetStatusBar()->GetFieldsCount(), 1);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Welcome to Lumivex!");

    // The capture covers the whole screen, so window rectangles are taken in screen coordinates
    // through GetScreenRect.
    const wxImage shot = wxtest::screenshot();
    ASSERT_TRUE(shot.IsOk()) << "import -window root failed";

    const wxRect canvas = parts.canvas->GetScreenRect();
    ASSERT_GT(canvas.width, 100);
    ASSERT_GT(canvas.height, 100);
    const wxColour background = parts.style.background;
    int off = 0;
    // Every canvas pixel, edges included, must lie within 2 of the background on each channel. off
    // counts the pixels that miss.
    for (int y = canvas.y; y < canvas.GetBottom() + 1; ++y)
        for (int x = canvas.x; x < canvas.GetRight() + 1; ++x)
            off += !near(pixel(shot, x, y), background, 2);
    EXPECT_EQ(off, 0) << "canvas pixels away from the background " << background.GetAsString(wxC2S_CSS_SYNTAX);

    const wxRect strip = parts.toolbar->GetScreenRect();
    ASSERT_GT(strip.height, 20);
    const wxColour first = pixel(shot, strip.x, strip.y);
    bool uniform = true, holds_icon_colour = false;
    // The toolbar strip must differ somewhere from its top-left pixel and hold at least one pixel
    // within 8 of the icon colour, which shows that icons were drawn.
    for (int y = strip.y; y <= strip.GetBottom(); ++y)
        for (int x = strip.x; x <= strip.GetRight(); ++x) {
            const wxColour c = pixel(shot, x, y);
            uniform = uniform && c == first;
            holds_icon_colour = holds_icon_colour || near(c, parts.style.icon_colour, 8);
        }
    EXPECT_FALSE(uniform);
    EXPECT_TRUE(holds_icon_colour);
}

TEST_F(MainWindowLayoutTest, ViewportGridHoldsCanvasAndBarsAboveTheAssistant)
{
    // The grid holds exactly the canvas, the vertical bar and the horizontal bar, in that order.
    ASSERT_EQ(parts.viewport_grid->GetItemCount(), 3u);
    EXPECT_EQ(parts.viewport_grid->GetItem(size_t(0))->GetWindow(), parts.canvas);
    EXPECT_EQ(parts.viewport_grid->GetItem(size_t(1))->GetWindow(), parts.vertical_bar);
    EXPECT_EQ(parts.viewport_grid->GetItem(size_t(2))->GetWindow(), parts.horizontal_bar);

    const wxRect canvas = parts.canvas->GetRect(), right = parts.vertical_bar->GetRect(),
                 below = parts.horizontal_bar->GetRect(), assistant = parts.assistant.pane->GetRect();
    EXPECT_EQ(right.width, 9);
    EXPECT_EQ(below.height, 9);
    EXPECT_EQ(right.x, canvas.GetRight() + 2); // one pixel of border
    // GetBottom is the last row, so +2 leaves one pixel between the canvas and the bar, as on the
    // right side.
    EXPECT_EQ(below.y, canvas.GetBottom() + 2);
    EXPECT_EQ(below.width, canvas.width - 2);
    EXPECT_GT(assistant.y, below.GetBottom());
    EXPECT_EQ(canvas.x, 0);
    // With canvas.x at 0, the vertical bar starts at canvas.width + 1 and is 9 wide. A client
    // width of canvas.width + 11 therefore leaves one more pixel after the bar.
    EXPECT_EQ(canvas.width + 11, frame->GetClientSize().x);
    EXPECT_EQ(parts.canvas->GetName(), "GLCanvas");
    EXPECT_EQ(parts.canvas->GetParent(), frame);

    // The frame keeps the style's background, and the bars follow it.
    EXPECT_EQ(frame->GetBackgroundColour(), parts.style.background);
    EXPECT_EQ(parts.vertical_bar->GetBackgroundColour(), parts.style.background);
    EXPECT_EQ(parts.style.em_width, frame->GetTextExtent("M").x);
}

TEST_F(MainWindowLayoutTest, MenusAndToolsAreInPlace)
{
    ASSERT_EQ(frame->GetMenuBar(), parts.menus.bar);
    EXPECT_EQ(parts.menus.bar->GetMenuCount(), 6u);
    EXPECT_EQ(frame->GetToolBar(), parts.toolbar);
    // These counts are exact, so adding or removing a tool in the builder means updating them
    // here.
    EXPECT_EQ(parts.toolbar->GetToolsCount(), 23u);
    EXPECT_NE(parts.toolbar->FindById(app::command_id::alpha_channel), nullptr);
    EXPECT_EQ(parts.tool_bitmaps.size(), 17u);
    EXPECT_TRUE(mwtest::shows_icon(parts.toolbar->FindById(app::command_id::import_model)->GetNormalBitmap(),
                                   "ImportAsset", parts.style.icon_colour));
}

TEST_F(MainWindowLayoutTest, ScrollBarsReportToTheOwner)
{
    // A thumb of 500 at position 0 gives the bar something to drag before thumb_rect is read.
    parts.horizontal_bar->SetThumb(0, 500);
    parts.horizontal_bar->Refresh();
    wxtest::pump(50);
    const wxRect thumb = parts.horizontal_bar->thumb_rect();
    ASSERT_GT(thumb.width, 0);
    // Presses at the thumb's centre, drags 60 pixels right and releases. The owner callback must
    // then have seen a position above 0.
    const wxPoint grab(thumb.x + thumb.width / 2, parts.horizontal_bar->GetClientSize().y / 2);
    wxtest::mouse_down(parts.horizontal_bar, grab);
    wxtest::mouse_move(parts.horizontal_bar, grab + wxPoint(60, 0));
    wxtest::mouse_up(parts.horizontal_bar, grab + wxPoint(60, 0));
    ASSERT_FALSE(scrolled.empty());
    EXPECT_GT(scrolled.back(), 0);
}

class CollapsedAssistantTest : public MainWindowLayoutTest {
protected:
    // The key must be in settings before the base SetUp builds the window, because the window
    // reads it only at build time.
    void SetUp() override
    {
        settings[app::settings_key::helper_expanded] = false;
        MainWindowLayoutTest::SetUp();
    }
};

TEST_F(CollapsedAssistantTest, SettingFalseStartsCollapsedAndTheCanvasTakesTheRoom)
{
    EXPECT_TRUE(parts.assistant.pane->IsCollapsed());
    const wxSize frame_size = frame->GetSize();
    const int canvas_height = parts.canvas->GetSize().y;
    // Expanding the pane must take height from the canvas while the frame keeps its size.
    parts.assistant.pane->Collapse(false);
    frame->Layout();
    wxtest::pump(100);
    EXPECT_EQ(frame->GetSize(), frame_size);
    EXPECT_LT(parts.canvas->GetSize().y, canvas_height);
}

} // namespace
