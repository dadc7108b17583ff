/*
 * Drives a ColorPanel in a real frame with synthetic Enter presses, slider drags and mouse
 * presses, then checks its colour, fields, sliders, callback reports and change events. The
 * fixture builds the panel with eight common colours, appends every colour passed to the callback
 * to reported, and counts wxEVT_COLOR_PANEL_CHANGED in events. Helpers set a field's text before a
 * synthetic Enter and move a slider before sending its scroll event, since the panel reads those
 * values when it handles the event.
 */
#include "app/widgets/color_panel.h"

#include "app/core/edit/colour_bytes.h"
#include "app/core/text/resource_folders.h"
#include "app/ui/zanto_slider.h"
#include "app/widgets/color_list_panel.h"
#include "app/widgets/color_wheel_panel.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using app::ColorPanel;
using app::colour3;

double hue_distance(double a, double b)
{
    const double d = std::fabs(a - b);
    // Hue distance around the circle, for example 350 and 10 give min(340, 20) = 20.
    return std::min(d, 360 - d);
}

class ColorPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests run in the build folder, whose res/ the build fills.
        app::set_resource_folders({"res"});
        frame = wxtest::make_frame(wxSize(520, 360));
        // Eight common colours, white first and magenta last; the common-list test presses both
        // ends.
        panel = new ColorPanel(frame, app::picker_style_t{}, {{1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}},
                               {}, [this](const colour3& c) { reported.push_back(c); });
        frame->Bind(app::wxEVT_COLOR_PANEL_CHANGED, [this](app::wxColorPanelEvent&) { ++events; });
        frame->Layout();
        // Sized and pumped so layout and painting have run before tests press pixels or grab the
        // wheel's image.
        panel->SetSize(panel->GetBestSize());
        wxtest::pump(50);
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    // What pressing Enter in a field does.
    void enter(wxTextCtrl* field, const wxString& text)
    {
        // ChangeValue sets the text without a text-changed event, so only the Enter event below
        // reaches the panel.
        field->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        field->ProcessWindowEvent(event);
    }
    void slide(int channel, int value)
    {
        ZantorisWidgets::ZantoSlider* slider = panel->rows[channel].slider;
        // The slider's value is set first, and the thumb-track event carries the same value.
        slider->SetValue(value);
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), value);
        event.SetEventObject(slider);
        slider->ProcessWindowEvent(event);
    }
    void mouse(wxWindow* window, wxEventType type, wxPoint p)
    {
        wxMouseEvent event(type);
        event.SetPosition(p);
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    }
    wxString field(int channel) const { return panel->rows[channel].field->GetValue(); }
    // Exact float equality, so any conversion round trip that drifts fails.
    void expect_colour(const colour3& c, const char* why)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(panel->colour[i], c[i]) << why << ", channel " << i;
    }

    wxFrame* frame = nullptr;
    ColorPanel* panel = nullptr;
    std::vector<colour3> reported;
    int events = 0;
};

TEST_F(ColorPanelTest, HexEnterSetsEveryControlAndNotifiesOnce)
{
    panel->SetColour({0.2f, 0.5f, 0.9f});
    EXPECT_TRUE(reported.empty()) << "SetColour reports nothing";
    enter(panel->hex_field, "ff0000");
    expect_colour({1, 0, 0}, "ff0000");
    // Field rows run R, G, B, H, S, V: red gives hue 0 and saturation and value 100.
    const char* shown[6] = {"255", "0", "0", "0", "100", "100"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(field(i), shown[i]) << "row " << i;
    EXPECT_EQ(panel->rows[ColorPanel::R].slider->value, 255);
    EXPECT_EQ(panel->rows[ColorPanel::H].slider->value, 0);
    long from = -1, to = -1;
    // After a valid entry the whole six-character hex text is selected.
    panel->hex_field->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 6);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(events, 1);
}

TEST_F(ColorPanelTest, MalformedHexBringsTheOldTextBackSilently)
{
    panel->SetColour({0.2f, 0.4f, 0.6f});
    const wxString before = panel->hex_field->GetValue();
    // Too short, too long, a sign, a 0x prefix and non-hex letters: each restores the old text and
    // sends no report and no event.
    for (const char* bad : {"fff", "ff00000", "-fffff", "0x00ff", "zzzzzz"}) {
        enter(panel->hex_field, bad);
        EXPECT_EQ(panel->hex_field->GetValue(), before) << bad;
        expect_colour({0.2f, 0.4f, 0.6f}, bad);
    }
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(events, 0);
}

TEST_F(ColorPanelTest, ChannelFieldsClampAndIgnoreNonNumbers)
{
    panel->SetColour({0.5f, 0.5f, 0.5f});
    // 300 clamps to 255 (1.0) and -5 clamps to 0, and the field shows the clamped number.
    enter(panel->rows[ColorPanel::R].field, "300");
    EXPECT_EQ(panel->colour[0], 1.0f);
    EXPECT_EQ(field(ColorPanel::R), "255");
    enter(panel->rows[ColorPanel::R].field, "-5");
    EXPECT_EQ(panel->colour[0], 0.0f);
    EXPECT_EQ(field(ColorPanel::R), "0");
    EXPECT_EQ(reported.size(), 2u);
    for (int row : {int(ColorPanel::R), int(ColorPanel::H), int(ColorPanel::S), int(ColorPanel::V)})
        for (const char* bad : {"nan", "inf", "abc"}) {
            enter(panel->rows[row].field, bad);
            expect_colour({0.0f, 0.5f, 0.5f}, bad);
            EXPECT_NE(field(row), bad);
        }
    EXPECT_EQ(reported.size(), 2u) << "a text that is no finite number changes nothing";
    // Typing the value already shown reports nothing either.
    enter(panel->rows[ColorPanel::G].field, "127.5");
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(ColorPanelTest, HueFieldOf360GivesHueZero)
{
    panel->SetColour({0.2f, 0.8f, 0.2f});
    // (0.2, 0.8, 0.2) has hue 120, saturation 0.75 and value 0.8. Hue 400 lands at 0, and those
    // kept values give (0.8, 0.2, 0.2).
    enter(panel->rows[ColorPanel::H].field, "400");
    EXPECT_FLOAT_EQ(panel->colour[0], 0.8f);
    EXPECT_FLOAT_EQ(panel->colour[1], 0.2f);
    EXPECT_FLOAT_EQ(panel->colour[2], 0.2f);
}

TEST_F(ColorPanelTest, SaturationSliderKeepsTheHueAndTheFieldDoesNot)
{
    for (double hue : {0.0, 120.0, 200.0, 300.0}) {
        panel->SetColour(app::hsv_to_rgb(hue, 0.8, 0.9));
        // Sliding saturation to 0 and back recovers the hue within a degree, even though the
        // colour was grey in between.
        slide(ColorPanel::S, 0);
        const app::hsv_t grey = app::rgb_to_hsv(panel->colour);
        EXPECT_LT(grey.s, 1e-5) << hue;
        EXPECT_EQ(app::encode_colour(panel->colour)[0], app::encode_colour(panel->colour)[2]) << "grey to the eye";
        slide(ColorPanel::S, 200);
        EXPECT_LT(hue_distance(app::rgb_to_hsv(panel->colour).h, hue), 1.0) << hue;
    }
    panel->SetColour(app::hsv_to_rgb(200, 0.8, 0.9));
    // A field entry of 0 makes an exact grey, and sliding saturation back up then yields hue 0, so
    // the hue is not carried through field edits.
    enter(panel->rows[ColorPanel::S].field, "0");
    EXPECT_EQ(panel->colour[0], panel->colour[1]);
    EXPECT_EQ(panel->colour[1], panel->colour[2]);
    slide(ColorPanel::S, 200);
    EXPECT_EQ(app::rgb_to_hsv(panel->colour).h, 0) << "an exact grey has lost its hue";
}

TEST_F(ColorPanelTest, ValueSliderAtZeroKeepsTheHue)
{
    panel->SetColour(app::hsv_to_rgb(240, 1, 1));
    // At value 0 the blue byte is 0, yet raising value again brings back hue 240.
    slide(ColorPanel::V, 0);
    EXPECT_EQ(app::encode_colour(panel->colour)[2], 0) << "black to the eye";
    slide(ColorPanel::V, 255);
    EXPECT_LT(hue_distance(app::rgb_to_hsv(panel->colour).h, 240), 1.0);
}

TEST_F(ColorPanelTest, RightMostCommonPixelPicksMagenta)
{
    const int width = panel->common_list->GetClientSize().x;
    ASSERT_GT(width, 8);
    // The last pixel picks the last common colour, magenta, and pixel 0 picks the first, white;
    // each press reports once.
    mouse(panel->common_list, wxEVT_LEFT_DOWN, wxPoint(width - 1, 2));
    expect_colour({1, 0, 1}, "right-most common cell");
    mouse(panel->common_list, wxEVT_LEFT_DOWN, wxPoint(0, 2));
    expect_colour({1, 1, 1}, "left-most common cell");
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(ColorPanelTest, ListsWithoutCellsPickNothing)
{
    panel->SetColour({0.1f, 0.2f, 0.3f});
    mouse(panel->history_list, wxEVT_LEFT_DOWN, wxPoint(3, 2)); // empty history
    // With eight entries in 5 pixels, or with the common list emptied, a press picks nothing.
    panel->common_list->SetSize(5, 10);                         // narrower than its 8 entries
    mouse(panel->common_list, wxEVT_LEFT_DOWN, wxPoint(3, 2));
    panel->common.clear();
    panel->common_list->SetSize(50, 10);
    mouse(panel->common_list, wxEVT_LEFT_DOWN, wxPoint(3, 2));
    expect_colour({0.1f, 0.2f, 0.3f}, "no cell picked");
}

TEST_F(ColorPanelTest, PreviousAndCurrentSwatches)
{
    panel->SetColour({0.1f, 0.2f, 0.3f});
    // Pressing the current swatch reports the colour even though it is unchanged.
    mouse(panel->current_swatch, wxEVT_LEFT_DOWN, wxPoint(1, 1));
    expect_colour({0.1f, 0.2f, 0.3f}, "current");
    ASSERT_EQ(reported.size(), 1u) << "current reports the unchanged colour";
    EXPECT_EQ(panel->previous_swatch->GetBackgroundColour(), wxColour(255, 255, 255));
    mouse(panel->previous_swatch, wxEVT_LEFT_DOWN, wxPoint(1, 1));
    expect_colour({1, 1, 1}, "previous with no history");
    EXPECT_EQ(reported.size(), 2u);

    // The last history entry is the newest and is shown on the previous swatch; the first is the
    // oldest and sits at the history list's left edge.
    panel->SetHistory({{0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f}});
    const app::rgb_bytes newest = app::encode_colour({0.5f, 0.0f, 0.0f});
    EXPECT_EQ(panel->previous_swatch->GetBackgroundColour(), wxColour(newest[0], 0, 0));
    mouse(panel->previous_swatch, wxEVT_LEFT_DOWN, wxPoint(1, 1));
    expect_colour({0.5f, 0.0f, 0.0f}, "previous");
    mouse(panel->history_list, wxEVT_LEFT_DOWN, wxPoint(0, 1));
    expect_colour({0.0f, 0.0f, 1.0f}, "oldest history entry");
}

TEST_F(ColorPanelTest, EveryByteRoundTripsThroughTheRedFieldAndHex)
{
    // For every byte k, the red field gives exactly float(k / 255.0), the hex starts with k as two
    // lower-case digits, and decoding that hex gives the identical float.
    for (int k = 0; k < 256; ++k) {
        panel->SetColour({0.5f, 0.5f, 0.5f});
        enter(panel->rows[ColorPanel::R].field, wxString::Format("%d", k));
        const float red = panel->colour[0];
        EXPECT_EQ(red, float(k / 255.0)) << k;
        EXPECT_EQ(field(ColorPanel::R), wxString::Format("%d", k));
        const wxString hex = panel->hex_field->GetValue();
        EXPECT_EQ(hex.Left(2), wxString::Format("%02x", k));
        panel->SetColour({0.5f, 0.5f, 0.5f});
        enter(panel->hex_field, hex);
        EXPECT_EQ(panel->colour[0], red) << k;
    }
}

TEST_F(ColorPanelTest, WheelPressesPickHueOnTheRingOnly)
{
    // Pointer offsets are mx + 0.5 − 75 from the centre: at row 74, d = |mx − 74.5|.
    struct {
        int x;
        bool picks;
    } cases[] = {{131, false}, {132, true}, {149, true}, {115, false}, {18, false}, {17, true}, {0, true}};
    for (const auto& c : cases) {
        panel->SetColour(app::hsv_to_rgb(90, 1, 1));
        reported.clear();
        mouse(panel->wheel, wxEVT_LEFT_DOWN, wxPoint(c.x, 74));
        mouse(panel->wheel, wxEVT_LEFT_UP, wxPoint(c.x, 74));
        // Every release ends the drag.
        EXPECT_EQ(panel->drag_mode, 0);
        EXPECT_EQ(!reported.empty(), c.picks) << "x " << c.x;
        if (c.picks) {
            EXPECT_LT(hue_distance(app::rgb_to_hsv(panel->colour).h, c.x > 75 ? 0 : 180), 1.0) << c.x;
        }
    }
}

TEST_F(ColorPanelTest, DragFromTheRingIntoTheMiddleChangesOnlyTheHue)
{
    panel->SetColour(app::hsv_to_rgb(30, 0.6, 0.7));
    mouse(panel->wheel, wxEVT_LEFT_DOWN, wxPoint(74, 140)); // ring, straight down: hue 90
    // A press on the ring starts drag mode 1, and moving into the square keeps changing only the
    // hue.
    EXPECT_EQ(panel->drag_mode, 1);
    for (wxPoint p : {wxPoint(74, 120), wxPoint(60, 90), wxPoint(40, 74)}) { // into the square
        mouse(panel->wheel, wxEVT_MOTION, p);
        const app::hsv_t hsv = app::rgb_to_hsv(panel->colour);
        EXPECT_NEAR(hsv.s, 0.6, 1e-5);
        EXPECT_NEAR(hsv.v, 0.7, 1e-5);
    }
    EXPECT_LT(hue_distance(app::rgb_to_hsv(panel->colour).h, 180), 1.0);
    // The release is sent only while the wheel holds the mouse capture.
    if (panel->wheel->HasCapture())
        mouse(panel->wheel, wxEVT_LEFT_UP, wxPoint(40, 74));
    EXPECT_EQ(panel->drag_mode, 0);
}

TEST_F(ColorPanelTest, SquarePicksSaturationRightAndValueDown)
{
    panel->SetColour(app::hsv_to_rgb(120, 1, 1));
    // Offsets (−0.5 + 20, −0.5 + 30) from the centre; the square is 78 pixels wide.
    mouse(panel->wheel, wxEVT_LEFT_DOWN, wxPoint(74 + 20, 74 + 30));
    mouse(panel->wheel, wxEVT_LEFT_UP, wxPoint(74 + 20, 74 + 30));
    const app::hsv_t hsv = app::rgb_to_hsv(panel->colour);
    EXPECT_NEAR(hsv.h, 120, 1e-3);
    // Saturation and value are offset / 77 + 0.5, so the 78-pixel square spans 0 to 1, with value
    // rising downward.
    EXPECT_NEAR(hsv.s, 19.5 / 77 + 0.5, 1e-6);
    EXPECT_NEAR(hsv.v, 29.5 / 77 + 0.5, 1e-6);
}

TEST_F(ColorPanelTest, OnBlackTheHueLineFollowsAndTheColourStaysBlack)
{
    panel->SetColour({0, 0, 0});
    wxtest::pump(50);
    const wxImage before = wxtest::grab_client(panel->wheel);
    // Straight down from the centre, which is hue 90 on the wheel.
    mouse(panel->wheel, wxEVT_LEFT_DOWN, wxPoint(74, 145));
    mouse(panel->wheel, wxEVT_LEFT_UP, wxPoint(74, 145));
    const app::rgb_bytes shown = app::encode_colour(panel->colour);
    EXPECT_EQ(shown, (app::rgb_bytes{0, 0, 0}));
    const double hue = app::rgb_to_hsv(panel->colour).h;
    // Black keeps its bytes at zero, but the panel still stores the picked hue, which moves the
    // drawn hue line.
    EXPECT_LT(hue_distance(hue, 90), 8.0);
    wxtest::pump(100);
    const wxImage after = wxtest::grab_client(panel->wheel);
    // The line crosses the ring at 0.88 R along the new hue.
    const double t = hue * std::acos(-1.0) / 180;
    // Radius 66 is 0.88 of the wheel's 75-pixel radius, along the stored hue.
    const wxPoint on_line(int(74.5 + std::cos(t) * 66), int(74.5 + std::sin(t) * 66));
    // The one-pixel line may be smoothed over two pixels: look for a clear darkening.
    auto darkest = [](const wxImage& image, wxPoint p) {
        int least = 3 * 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                least = std::min(least, image.GetRed(p.x + dx, p.y + dy) + image.GetGreen(p.x + dx, p.y + dy) +
                                            image.GetBlue(p.x + dx, p.y + dy));
        return least;
    };
    const int ring = darkest(before, on_line);
    EXPECT_GT(ring, 300) << "the ring shows through before";
    EXPECT_LT(darkest(after, on_line), ring * 2 / 3) << "the hue line lies at the new hue " << hue;
}

TEST(HueWheelBitmap, MissingFileIsDrawnByTheProgram)
{
    // With no file the ring is drawn by the program: 150 by 150 pixels, red to the right at hue 0,
    // and a transparent centre.
    ColorPanel::load_hue_wheel("no/such/ring.png");
    const wxBitmap& ring = ColorPanel::hue_wheel();
    ASSERT_TRUE(ring.IsOk());
    EXPECT_EQ(ring.GetWidth(), 150);
    EXPECT_EQ(ring.GetHeight(), 150);
    const wxImage image = ring.ConvertToImage();
    EXPECT_EQ(image.GetRed(140, 74), 255); // hue 0 to the right
    EXPECT_EQ(image.GetAlpha(74, 74), 0);
}

} // namespace
