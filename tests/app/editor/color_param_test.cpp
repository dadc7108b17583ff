/*
 * Tests one colour row of the editor in a real frame: the swatch and label colours for a value,
 * the popup picker's live and closing reports, its silence once the row is destroyed, and where
 * the popup lands and what it paints. The fixture builds the row with make_row, records every
 * report from the change callback, and drives the popup with real clicks or synthesized events;
 * the last test also needs ImageMagick's import for a screenshot.
 */
#include "app/editor/color_param.h"

#include "app/core/edit/colour_bytes.h"
#include "app/core/text/resource_folders.h"
#include "app/ui/ui_style.h"
#include "app/widgets/color_wheel_panel.h"
#include "app/widgets/rgb_ctrl.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using app::colour3;

// One call of the change callback: the colour, and whether it ends an edit (final) or is a live
// pick.
struct report {
    colour3 colour;
    bool final;
};

class ColorParamTest : public testing::Test {
protected:
    void SetUp() override
    {
        app::set_resource_folders({"res"});
    }
    // The frame is destroyed at once rather than queued, so no window from one test remains into
    // the next.
    void TearDown() override { wxtest::destroy_now(frame); }

    // A page of one colour row, its frame placed at pos.
    void make_row(wxPoint pos = wxPoint(40, 40), bool has_button = false)
    {
        frame = wxtest::make_frame(wxSize(300, 80), pos);
        grid = new wxGridBagSizer();
        // Every report is kept and accepted by returning true, and the other callbacks do nothing.
        row = std::make_unique<app::ColorParam>(
            frame, app::derive_ui_style(frame), grid, 0, "Base Color",
            [this](colour3 c, bool final) {
                reports.push_back({c, final});
                return true;
            },
            [] {}, [](bool) {}, 3, has_button);
        grid->AddGrowableCol(1);
        frame->SetSizer(grid);
        frame->Layout();
        wxtest::pump(50);
    }

    void open_by_click()
    {
        // Clicks 4 px inside the swatch's right edge, waits until the popup is actually on screen,
        // then pumps so its placement settles.
        wxtest::click(row->swatch_panel, wxPoint(row->swatch_panel->GetClientSize().x - 4, 5));
        ASSERT_TRUE(wxtest::wait_until([&] { return row->popup->IsShownOnScreen(); })) << "shown " << row->popup->IsShown();
        wxtest::pump(150);
    }

    // The same opening without the pointer, for repeated openings in one test.
    void open_by_event()
    {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(wxPoint(4, 4));
        event.SetEventObject(row->swatch_panel);
        row->swatch_panel->ProcessWindowEvent(event);
        ASSERT_TRUE(row->popup->IsShown());
    }

    void deactivate()
    {
        wxActivateEvent event(wxEVT_ACTIVATE, false, row->popup->GetId());
        event.SetEventObject(row->popup);
        row->popup->ProcessWindowEvent(event);
    }

    void escape()
    {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = WXK_ESCAPE;
        event.SetEventObject(row->popup);
        row->popup->ProcessWindowEvent(event);
    }

    std::vector<report> finals() const
    {
        std::vector<report> out;
        for (const report& r : reports)
            if (r.final)
                out.push_back(r);
        return out;
    }

    wxFrame* frame = nullptr;
    wxGridBagSizer* grid = nullptr;
    std::unique_ptr<app::ColorParam> row;
    std::vector<report> reports;
};

TEST_F(ColorParamTest, SwatchShowsTheEncodedColourWithAContrastingLabel)
{
    make_row();
    // Before any SetValue, the swatch is white with a grey 128 label.
    EXPECT_EQ(row->swatch_panel->GetBackgroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(row->swatch_panel->GetForegroundColour(), wxColour(128, 128, 128));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1.5 clamps to 255, while -0.2 and NaN both give 0.
    struct {
        colour3 value;
        wxColour swatch;
    } cases[] = {
        {{1.5f, -0.2f, nan}, wxColour(255, 0, 0)}, // stored values out of range are clamped
        {{1.0f, 1.0f, 1.0f}, wxColour(255, 255, 255)},
        {{0.0f, 0.0f, 0.0f}, wxColour(0, 0, 0)},
    };
    for (const auto& c : cases) {
        row->SetValue(c.value);
        EXPECT_EQ(row->swatch_panel->GetBackgroundColour(), c.swatch) << c.swatch.GetAsString();
    }
    // A byte mean of 127: black label; 126: grey 254.
    const double byte127 = std::pow(127.5 / 255, 2.2), byte126 = std::pow(126.5 / 255, 2.2);
    // Confirms that (127.5/255)^2.2 encodes to byte 127, so the grey rows below have byte means of
    // exactly 127 and 126, and the label switch lies between them.
    ASSERT_EQ(app::encode_colour(colour3(float(byte127), 0, 0))[0], 127);
    row->SetValue(colour3(float(byte127), float(byte127), float(byte127)));
    EXPECT_EQ(row->swatch_panel->GetForegroundColour(), wxColour(0, 0, 0));
    row->SetValue(colour3(float(byte126), float(byte126), float(byte126)));
    EXPECT_EQ(row->swatch_panel->GetForegroundColour(), wxColour(254, 254, 254));
    EXPECT_TRUE(reports.empty()) << "SetValue reports nothing";
}

TEST_F(ColorParamTest, RowWithoutButtonKeepsTheThirdColumn)
{
    make_row();
    // The extra window exists even without a button and holds the grid's third column.
    ASSERT_NE(row->extra_window, nullptr);
    EXPECT_EQ(row->button, nullptr);
    row->SetButtonLabel("x"); // no button: nothing happens
    row->SetButtonColour(*wxRED);
    row->Show(false);
    EXPECT_FALSE(row->extra_window->IsShown());
    EXPECT_FALSE(row->swatch_panel->IsShown());
}

TEST_F(ColorParamTest, PicksAreLiveAndClosingReportsOnceWhicheverWay)
{
    make_row();
    // Way 0 opens by a real click and closes with Escape; way 1 opens by an event and closes by
    // losing activation. Each way must end with exactly one final report.
    for (int way = 0; way < 2; ++way) {
        reports.clear();
        if (way == 0)
            open_by_click();
        else
            open_by_event();
        app::ColorPanel* panel = row->popup->panel;
        panel->hex_field->ChangeValue(way == 0 ? "336699" : "ff0000");
        wxCommandEvent enter(wxEVT_TEXT_ENTER, panel->hex_field->GetId());
        enter.SetEventObject(panel->hex_field);
        // Enter in the hex field applies the text at once, which gives one live, non-final report.
        panel->hex_field->ProcessWindowEvent(enter);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_FALSE(reports[0].final);
        if (way == 0) {
            escape();
            deactivate(); // the frame losing activation after Escape adds nothing
        } else {
            deactivate();
        }
        EXPECT_FALSE(row->popup->IsShown());
        const auto ends = finals();
        ASSERT_EQ(ends.size(), 1u) << "way " << way;
        // Hex 33 is red byte 51, expected back as 51/255, about 0.2, while ff gives 1.
        EXPECT_EQ(ends[0].colour[0], way == 0 ? 0x33 / 255.0f : 1.0f);
        EXPECT_EQ(row->GetValue()[0], ends[0].colour[0]);
    }
    // Opening and closing without a pick still reports the colour once, as final.
    reports.clear();
    open_by_event();
    deactivate();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].final);
}

TEST_F(ColorParamTest, WindowsOutlivingTheRowNoLongerReachIt)
{
    make_row(wxPoint(40, 40), true);
    // These windows are used after the row is reset, so they outlive it; the test checks that none
    // of their events still reaches the destroyed row or its callback.
    wxPanel* swatch = row->swatch_panel;
    app::RGBCtrl* popup = row->popup;
    row.reset();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(swatch);
    swatch->ProcessWindowEvent(press);
    EXPECT_FALSE(popup->IsShown());
    popup->Show(true);
    wxActivateEvent lost(wxEVT_ACTIVATE, false, popup->GetId());
    lost.SetEventObject(popup);
    popup->ProcessWindowEvent(lost);
    swatch->Refresh();
    wxtest::pump(50);
    EXPECT_TRUE(reports.empty());
}

// The distance between two hues around the circle, for example 350 and 10 are 20 apart, not 340.
double hue_distance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

TEST_F(ColorParamTest, PopupOnScreenShowsTheRingAndEndsInsideTheClientArea)
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The frame's left edge sits 320 px inside the work area's right edge, and the popup must be
    // placed so that it ends 24 px inside that edge.
    make_row(wxPoint(area.GetRight() + 1 - 320, 60));
    row->SetValue(app::hsv_to_rgb(200, 1, 1));
    open_by_click();
    const wxRect placed = row->popup->GetScreenRect();
    EXPECT_EQ(placed.GetRight() + 1, area.GetRight() + 1 - 24) << "near the right edge";

    const wxString shot = wxFileName::CreateTempFileName("lumivex-popup") + ".png";
    // ImageMagick's import captures the whole root window, and a nonzero exit stops the test.
    ASSERT_EQ(wxExecute("import -window root " + shot, wxEXEC_SYNC), 0);
    wxImage screen(shot, wxBITMAP_TYPE_PNG);
    wxRemoveFile(shot);
    ASSERT_TRUE(screen.IsOk());
    const wxPoint origin = row->popup->panel->wheel->GetScreenPosition();
    // The ring's centre is 74.5 px from the wheel's corner, and the samples are taken at 0.88 R,
    // about 66 px out from it.
    const double cx = origin.x + 74.5, cy = origin.y + 74.5, R = 75;
    auto linear = [](int byte) { return float(std::pow(byte / 255.0, 2.2)); };
    auto hsv_at = [&](double angle, double radius) {
        const double t = angle * std::acos(-1.0) / 180;
        const int x = int(std::lround(cx + radius * std::cos(t))), y = int(std::lround(cy + radius * std::sin(t)));
        return app::rgb_to_hsv(colour3(linear(screen.GetRed(x, y)), linear(screen.GetGreen(x, y)), linear(screen.GetBlue(x, y))));
    };
    for (int angle = 0; angle < 360; angle += 60) {
        const app::hsv_t hsv = hsv_at(angle, 0.88 * R);
        EXPECT_LT(hue_distance(hsv.h, angle), 4.0) << "angle " << angle;
        EXPECT_GT(hsv.s, 0.9) << "angle " << angle;
    }
    // The black hue line crosses the ring at the current hue.
    bool line = false;
    // Searches 197 to 203 degrees in half-degree steps for a dark pixel, allowing for the line's
    // rounding; 260 degrees must stay bright, so the ring is not dark everywhere.
    for (double a = 197; a <= 203 && !line; a += 0.5)
        line = hsv_at(a, 0.88 * R).v < 0.2;
    EXPECT_TRUE(line) << "hue line at 200 degrees";
    EXPECT_GT(hsv_at(260, 0.88 * R).v, 0.5);
    deactivate();
}

} // namespace
