/*
 * Exercises ZantoScrollBar through its render method, simulated mouse input and its position
 * callback. SetThumb(position, range) fixes a thumb in pixels and a scale of position units per
 * pixel. Drags, page clicks and resizes then move the thumb and report the new position through
 * the callback, which the fixture collects in reported. Colours are read back from a 24-bit bitmap
 * that the bar renders into.
 */
#include "app/ui/zanto_scroll_bar.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using ZantorisWidgets::ZantoScrollBar;

namespace {

const wxColour background(200, 200, 200);
const wxColour thumb_colour(100, 100, 100);
const wxColour track_colour(0, 0, 0);

// The memory DC lives in its own scope, so the bitmap is no longer selected into it when it is
// converted to an image.
wxImage rendered(ZantoScrollBar* bar)
{
    wxBitmap bitmap(bar->GetClientSize(), 24);
    {
        wxMemoryDC dc(bitmap);
        bar->render(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

bool near(const wxColour& a, const wxColour& b, int tolerance = 2)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

class ScrollBarTest : public testing::Test {
protected:
    void TearDown() override { wxtest::destroy_now(frame); }

    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(400, 360));
        // Parks the pointer in the frame's far corner, away from any bar placed at (20, 20), so no
        // thumb starts out hovered.
        wxtest::mouse_move(frame, wxPoint(390, 350));
    }

    ZantoScrollBar* make_bar(int orientation, const wxSize& size)
    {
        auto* bar = new ZantoScrollBar(frame, orientation, nullptr, false, wxID_ANY, wxPoint(20, 20), size);
        bar->SetBackgroundColour(background);
        bar->SetColours(thumb_colour, track_colour);
        // Every reported position is appended, so tests can check both the last value and how many
        // reports came.
        bar->SetCallback([this](int position) { reported.push_back(position); });
        wxtest::pump(30);
        return bar;
    }

    wxFrame* frame = nullptr;
    std::vector<int> reported;
};

TEST_F(ScrollBarTest, ThumbLengthAndScaleFollowTheRange)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    struct tcase {
        int position, range;
        int start, end;
        double scale;
    };
    // The expected values fit a thumb of 300 − range pixels when that is at least 40, and of 40
    // otherwise, with travel 300 − length and scale range/travel. Range 1000 gives 40 pixels and
    // travel 260, and position 500 starts at 500 × 260/1000 = 130.
    for (const tcase& c : {tcase{50, 100, 50, 249, 1.0}, tcase{0, 1000, 0, 39, 1000.0 / 260},
                           tcase{1000, 1000, 260, 299, 1000.0 / 260}, tcase{500, 1000, 130, 169, 1000.0 / 260},
                           tcase{0, 260, 0, 39, 1.0}}) {
        bar->SetThumb(c.position, c.range);
        EXPECT_EQ(bar->thumb_start(), c.start) << c.range << " at " << c.position;
        EXPECT_EQ(bar->thumb_end(), c.end) << c.range << " at " << c.position;
        EXPECT_DOUBLE_EQ(bar->scale, c.scale) << c.range;
    }
}

TEST_F(ScrollBarTest, NoRangeShowsNoThumbAndClicksReportZero)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    // A range of 0 leaves an empty thumb, so row 1 shows only background and both clicks report 0.
    bar->SetThumb(20, 0);
    EXPECT_EQ(bar->thumb_start(), bar->thumb_end());
    const wxImage image = rendered(bar);
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(pixel(image, x, 1), background) << x;
    wxtest::click(bar, {150, 4});
    wxtest::click(bar, {0, 4});
    EXPECT_EQ(reported, (std::vector<int>{0, 0}));
}

TEST_F(ScrollBarTest, DragFollowsThePointerAndStopsAtBothEnds)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    bar->SetThumb(0, 1000); // thumb 0..39, scale 1000/260
    // The press at 10 lands inside the 0..39 thumb, so moving to 60 drags it by 50 pixels and
    // reports int(50 × 1000/260) = 192. The later moves to 370 and −15 check clamping at start 260
    // (position 1000) and at 0.
    wxtest::mouse_down(bar, {10, 4});
    wxtest::mouse_move(bar, {60, 4});
    EXPECT_EQ(bar->thumb_start(), 50);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), int(50 * 1000.0 / 260));
    wxtest::mouse_move(bar, {370, 4});
    EXPECT_EQ(bar->thumb_end(), 299);
    EXPECT_EQ(bar->thumb_start(), 260);
    EXPECT_EQ(reported.back(), 1000);
    wxtest::mouse_move(bar, {-15, 4});
    EXPECT_EQ(bar->thumb_start(), 0);
    EXPECT_EQ(reported.back(), 0);
    wxtest::mouse_up(bar, {-15, 4});
    // After the release motions no longer move the thumb.
    const size_t calls = reported.size();
    wxtest::mouse_move(bar, {100, 4});
    EXPECT_EQ(bar->thumb_start(), 0);
    EXPECT_EQ(reported.size(), calls);
}

TEST_F(ScrollBarTest, VerticalBarDragsAlongY)
{
    ZantoScrollBar* bar = make_bar(1, wxSize(9, 300));
    // Pressing at y 100 inside the 200-pixel thumb and moving 30 down gives start 30, reported as
    // 30 at scale 1.
    bar->SetThumb(0, 100); // 200-pixel thumb, scale 1
    wxtest::mouse_down(bar, {4, 100});
    wxtest::mouse_move(bar, {4, 130});
    wxtest::mouse_up(bar, {4, 130});
    EXPECT_EQ(bar->thumb_start(), 30);
    EXPECT_EQ(reported.back(), 30);
}

TEST_F(ScrollBarTest, ClickBesideTheThumbPagesTowardTheClick)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    bar->SetThumb(0, 1000); // thumb 0..39: a page is 39 pixels
    // x 200 lies past the thumb's end, so each click steps forward one page; after two steps the
    // thumb is at 78..117, and x 10 lies before it, so the bar steps back. Reports are int(39 ×
    // 1000/260) = 150 and int(78 × 1000/260) = 300.
    wxtest::click(bar, {200, 4});
    EXPECT_EQ(bar->thumb_start(), 39);
    EXPECT_EQ(bar->thumb_end(), 78);
    wxtest::click(bar, {200, 4});
    EXPECT_EQ(bar->thumb_start(), 78);
    wxtest::click(bar, {10, 4});
    EXPECT_EQ(bar->thumb_start(), 39);
    EXPECT_EQ(reported, (std::vector<int>{int(39 * 1000.0 / 260), int(78 * 1000.0 / 260), int(39 * 1000.0 / 260)}));
    // Paging stops at the ends.
    for (int i = 0; i < 10; ++i)
        wxtest::click(bar, {295, 4});
    EXPECT_EQ(bar->thumb_end(), 299);
}

TEST_F(ScrollBarTest, ResizeRecomputesFromTheLastPosition)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    bar->SetThumb(500, 1000); // start 130
    bar->SetSize(wxSize(400, 9));
    wxtest::pump(30);
    rendered(bar);
    // Position trunc(130 × 1000/260) = 500 on a 400-pixel bar: scale 1000/360, start 180.
    EXPECT_DOUBLE_EQ(bar->scale, 1000.0 / 360);
    EXPECT_EQ(bar->thumb_start(), 180);
    EXPECT_EQ(bar->thumb_end(), 219);
}

TEST_F(ScrollBarTest, ThumbIsFaintUntilThePointerIsOverIt)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    bar->SetThumb(50, 100); // thumb 50..249
    // Expected faint thumb: the thumb grey 100 blended at alpha 100/255 over the background 200,
    // about 100 × 0.39 + 200 × 0.61 ≈ 161 per channel; near allows two levels of rounding.
    const wxColour faint(wxColour::AlphaBlend(100, 200, 100 / 255.0), wxColour::AlphaBlend(100, 200, 100 / 255.0),
                         wxColour::AlphaBlend(100, 200, 100 / 255.0));
    EXPECT_TRUE(near(pixel(rendered(bar), 150, 1), faint)) << pixel(rendered(bar), 150, 1).GetAsString();
    EXPECT_EQ(pixel(rendered(bar), 20, 1), background);
    wxtest::mouse_move(bar, {150, 4});
    ASSERT_TRUE(wxtest::wait_until([&] { return pixel(rendered(bar), 150, 1) == thumb_colour; }));
    // The track line under the pointer is opaque too.
    EXPECT_EQ(pixel(rendered(bar), 20, 3), track_colour);
    wxtest::mouse_move(frame, {390, 350});
    EXPECT_TRUE(wxtest::wait_until([&] { return near(pixel(rendered(bar), 150, 1), faint); }));
}

TEST_F(ScrollBarTest, PaintHandlerShowsTheThumbOnScreen)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    bar->SetThumb(50, 100);
    const wxImage shown = wxtest::grab_client(bar);
    // The screen grab may differ from render by one level, hence a tolerance of 1.
    EXPECT_TRUE(near(pixel(shown, 150, 1), pixel(rendered(bar), 150, 1), 1));
    EXPECT_EQ(pixel(shown, 20, 1), background);
}

TEST_F(ScrollBarTest, BarTooShortForTravelKeepsAFullThumb)
{
    // At 30 pixels the bar is shorter than the 40-pixel thumb the other cases show, so the thumb
    // fills it and has no travel: dragging cannot move it and any report is 0.
    ZantoScrollBar* bar = make_bar(0, wxSize(30, 9));
    bar->SetThumb(10, 500);
    EXPECT_EQ(bar->thumb_start(), 0);
    EXPECT_EQ(bar->thumb_end(), 29);
    rendered(bar);
    wxtest::mouse_down(bar, {5, 4});
    wxtest::mouse_move(bar, {25, 4});
    wxtest::mouse_up(bar, {25, 4});
    EXPECT_EQ(bar->thumb_start(), 0);
    EXPECT_EQ(bar->thumb_end(), 29);
    for (int position : reported)
        EXPECT_EQ(position, 0);
}

TEST_F(ScrollBarTest, CaptureLostEndsTheDrag)
{
    ZantoScrollBar* bar = make_bar(0, wxSize(300, 9));
    bar->SetThumb(0, 1000);
    wxtest::mouse_down(bar, {10, 4});
    wxtest::mouse_move(bar, {30, 4});
    EXPECT_EQ(bar->thumb_start(), 20);
    // A capture-lost event is delivered by hand, as the toolkit sends when another window takes
    // the pointer; after it the bar must ignore motion.
    wxMouseCaptureLostEvent lost(bar->GetId());
    lost.SetEventObject(bar);
    bar->ProcessWindowEvent(lost);
    const size_t calls = reported.size();
    wxtest::mouse_move(bar, {120, 4});
    EXPECT_EQ(bar->thumb_start(), 20);
    EXPECT_EQ(reported.size(), calls);
    // Ends the press begun above, away from the bar, so no button is left down.
    wxtest::mouse_up(frame, {300, 300});
}

} // namespace
