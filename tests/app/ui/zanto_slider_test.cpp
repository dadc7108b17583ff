/*
 * Exercises ZantoSlider through render into a memory DC, its on-screen paint handler and simulated
 * mouse input. Pixel probes check the geometry: on a 200 × 20 slider over 0..1000 the thumb is 10
 * pixels wide, its left edge sits at value × 189/1000 truncated, and the clickable band is rows
 * 5..15. scroll_log records thumb-track and thumb-release events in order and fails the test on
 * changed, line-up or line-down events. Each test gets a fresh frame, torn down afterwards.
 */
#include "app/ui/zanto_slider.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>

#include <algorithm>
#include <utility>
#include <vector>

using ZantorisWidgets::ZantoSlider;

namespace {

const wxColour background(240, 240, 240);
const wxColour thumb_colour(100, 100, 100);
const wxColour hover_colour(160, 160, 160);
const wxColour track_colour(30, 30, 30);

// Scoped DC, so the bitmap is released before conversion.
wxImage rendered(ZantoSlider* slider)
{
    wxBitmap bitmap(slider->GetClientSize(), 24);
    {
        wxMemoryDC dc(bitmap);
        slider->render(dc);
    }
    return bitmap.ConvertToImage();
}

wxColour pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// First and last x of a row that show the colour; (-1, -1) when none does.
std::pair<int, int> run_of(const wxImage& image, int y, const wxColour& colour)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.GetWidth(); ++x)
        if (pixel(image, x, y) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

// The same scan down column x, giving first and last rows; like run_of, it does not check that the
// matches are contiguous.
std::pair<int, int> column_run_of(const wxImage& image, int x, const wxColour& colour)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        if (pixel(image, x, y) == colour) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

struct scroll_log {
    std::vector<std::pair<wxEventType, int>> events;

    void attach(ZantoSlider* slider)
    {
        // Each event must come from the slider it was bound on and carry that slider's id; the
        // type and position are kept in arrival order.
        auto record = [this, slider](wxScrollEvent& e) {
            EXPECT_EQ(e.GetEventObject(), slider);
            EXPECT_EQ(e.GetId(), slider->GetId());
            events.emplace_back(e.GetEventType(), e.GetPosition());
        };
        slider->Bind(wxEVT_SCROLL_THUMBTRACK, record);
        slider->Bind(wxEVT_SCROLL_THUMBRELEASE, record);
        // Any other scroll event type is a fault.
        slider->Bind(wxEVT_SCROLL_CHANGED, [](wxScrollEvent&) { ADD_FAILURE() << "unexpected scroll event"; });
        slider->Bind(wxEVT_SCROLL_LINEUP, [](wxScrollEvent&) { ADD_FAILURE() << "unexpected scroll event"; });
        slider->Bind(wxEVT_SCROLL_LINEDOWN, [](wxScrollEvent&) { ADD_FAILURE() << "unexpected scroll event"; });
    }
    int count(wxEventType type) const
    {
        int n = 0;
        for (auto& e : events)
            n += e.first == type;
        return n;
    }
    // Positions of one event type, in the order they arrived.
    std::vector<int> values(wxEventType type) const
    {
        std::vector<int> v;
        for (auto& e : events)
            if (e.first == type)
                v.push_back(e.second);
        return v;
    }
};

class SliderTest : public testing::Test {
protected:
    void TearDown() override { wxtest::destroy_now(frame); }

    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(400, 300));
        frame->SetBackgroundColour(wxColour(200, 220, 200));
    }

    ZantoSlider* make_slider(int value, const wxSize& size = wxSize(200, 20), long style = wxSL_HORIZONTAL,
                             int min = 0, int max = 1000)
    {
        auto* slider = new ZantoSlider(frame, wxID_ANY, value, min, max, wxPoint(20, 20), size, style);
        slider->SetBackgroundColour(background);
        log.attach(slider);
        // Lets the new slider settle in the event loop before the test reads or drives it.
        wxtest::pump(30);
        return slider;
    }

    // Simulated press, moves and release in slider coordinates.
    void drag(ZantoSlider* slider, wxPoint from, std::initializer_list<wxPoint> path)
    {
        wxtest::mouse_down(slider, from);
        wxPoint last = from;
        for (const wxPoint& p : path) {
            wxtest::mouse_move(slider, p);
            last = p;
        }
        // The release is sent where the last move ended, or at the press point when path is empty.
        wxtest::mouse_up(slider, last);
        wxtest::pump(30);
    }

    wxFrame* frame = nullptr;
    scroll_log log;
};

// The client area alone is measured, so keep the pointer away from the slider unless a
// test moves it there.
void park_pointer(wxWindow* frame) { wxtest::mouse_move(frame, wxPoint(390, 290)); }

TEST_F(SliderTest, PaintsTrackBackgroundAndThumbAtTheValue)
{
    park_pointer(frame);
    ZantoSlider* slider = make_slider(500);
    const wxImage image = rendered(slider);
    // At 500 the thumb's left edge is 500 × 189/1000 = 94.5, truncated to 94, so it covers columns
    // 94..103 with its centre at 99. Row 10 is the track and row 3 lies above it.
    EXPECT_EQ(pixel(image, 99, 11), thumb_colour);
    EXPECT_EQ(pixel(image, 30, 10), track_colour);
    EXPECT_EQ(pixel(image, 30, 3), background);
    EXPECT_EQ(run_of(image, 11, thumb_colour), std::make_pair(94, 103));
    // The track runs from half a thumb in to half a thumb before the end.
    EXPECT_EQ(run_of(image, 10, track_colour), std::make_pair(5, 194));
}

TEST_F(SliderTest, ThumbSpansTheTrackFromMinToMax)
{
    park_pointer(frame);
    struct tcase {
        int value;
        int first, last;
    };
    // 0 puts the thumb at 0..9, 1000 at 189..198 (travel 189), and −300 is clamped to 0.
    for (const tcase& c : {tcase{0, 0, 9}, tcase{1000, 189, 198}, tcase{-300, 0, 9}}) {
        ZantoSlider* slider = make_slider(0);
        slider->SetValue(c.value);
        EXPECT_EQ(run_of(rendered(slider), 11, thumb_colour), std::make_pair(c.first, c.last)) << c.value;
        slider->Destroy();
    }
}

TEST_F(SliderTest, PaintHandlerShowsTheSamePictureOnScreen)
{
    park_pointer(frame);
    ZantoSlider* slider = make_slider(500);
    // Refresh marks the slider for repainting, so the grab reflects the paint handler's picture at
    // value 500.
    slider->Refresh();
    const wxImage shown = wxtest::grab_client(slider);
    EXPECT_EQ(pixel(shown, 99, 11), thumb_colour);
    EXPECT_EQ(pixel(shown, 30, 10), track_colour);
    EXPECT_EQ(pixel(shown, 30, 3), background);
}

TEST_F(SliderTest, ThumbStylesDrawTheirShapes)
{
    park_pointer(frame);
    // Thumb rectangle (94, 5, 10, 10) at value 500.
    struct probe {
        int x, y;
        bool thumb;
    };
    struct tcase {
        int style;
        std::vector<probe> probes;
    };
    const std::vector<tcase> cases{
        // Pointer with its tip up: the top corners are empty, the tip column is filled.
        {0, {{99, 6, true}, {94, 5, false}, {103, 5, false}, {94, 13, true}, {99, 16, false}}},
        // The same pointer five pixels lower.
        {1, {{99, 11, true}, {94, 10, false}, {94, 18, true}, {99, 7, false}}},
        // Ellipse: centre filled, corners empty.
        {2, {{99, 10, true}, {94, 5, false}, {103, 14, false}, {95, 10, true}}},
        // Rounded rectangle: edges filled, the very corners only partly.
        {3, {{99, 5, true}, {94, 10, true}, {94, 5, false}, {103, 14, false}}},
        // Unknown styles draw no thumb.
        {7, {{99, 10, false}, {94, 13, false}}},
    };
    ZantoSlider* slider = make_slider(500);
    for (const tcase& c : cases) {
        slider->SetThumbStyle(c.style);
        const wxImage image = rendered(slider);
        for (const probe& p : c.probes)
            EXPECT_EQ(pixel(image, p.x, p.y) == thumb_colour, p.thumb)
                << "style " << c.style << " at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(SliderTest, VerticalSliderHasItsMaximumAtTheTop)
{
    park_pointer(frame);
    ZantoSlider* slider = make_slider(1000, wxSize(20, 200), wxSL_VERTICAL);
    // Thumb rectangle (5, 0, 10, 10), a pointer with its tip to the right.
    EXPECT_EQ(column_run_of(rendered(slider), 7, thumb_colour), std::make_pair(0, 8));
    slider->SetValue(0);
    EXPECT_EQ(column_run_of(rendered(slider), 7, thumb_colour), std::make_pair(189, 197));
}

TEST_F(SliderTest, VerticalSliderDrawsNeitherTextNorArrows)
{
    park_pointer(frame);
    ZantoSlider* slider = make_slider(500, wxSize(20, 200), wxSL_VERTICAL);
    slider->SetStep(5);
    const wxImage plain = rendered(slider);
    slider->SetText("Roughness");
    const wxImage with_text = rendered(slider);
    // 20 × 200 × 3 bytes is the whole RGB buffer, so setting text must change no byte of a
    // vertical slider.
    EXPECT_TRUE(std::equal(plain.GetData(), plain.GetData() + 20 * 200 * 3, with_text.GetData()));
    // Both 10-pixel end zones hold background only: no arrows.
    for (int y : {0, 5, 9, 190, 195, 199})
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(pixel(plain, x, y), background) << x << "," << y;
}

TEST_F(SliderTest, HoverOverTheThumbLightensIt)
{
    ZantoSlider* slider = make_slider(500);
    wxtest::mouse_move(slider, wxPoint(99, 11));
    // Hover takes effect through the event loop, so the test polls until the lightened colour
    // appears.
    ASSERT_TRUE(wxtest::wait_until([&] { return pixel(rendered(slider), 99, 11) == hover_colour; }));
    // Over the track beside the thumb only the track zone is hovered: the thumb is plain.
    wxtest::mouse_move(slider, wxPoint(150, 11));
    EXPECT_EQ(pixel(rendered(slider), 99, 11), thumb_colour);
    park_pointer(frame);
    EXPECT_TRUE(wxtest::wait_until([&] { return pixel(rendered(slider), 99, 11) == thumb_colour; }));
}

TEST_F(SliderTest, HoveredEndZoneArrowLightens)
{
    ZantoSlider* slider = make_slider(500);
    slider->SetStep(5);
    // Start arrow: triangle (0, 10), (8, 5), (8, 15); a point well inside it.
    park_pointer(frame);
    EXPECT_EQ(pixel(rendered(slider), 6, 10), thumb_colour);
    EXPECT_EQ(pixel(rendered(slider), 195, 10), thumb_colour);
    // (4, 10) is in the 10-pixel start zone, so only that arrow lightens, while the end arrow at x
    // 195 stays plain.
    wxtest::mouse_move(slider, wxPoint(4, 10));
    ASSERT_TRUE(wxtest::wait_until([&] { return pixel(rendered(slider), 6, 10) == hover_colour; }));
    EXPECT_EQ(pixel(rendered(slider), 195, 10), thumb_colour);
}

TEST_F(SliderTest, ThumbDragEndsWithOneReleaseEvent)
{
    ZantoSlider* slider = make_slider(500);
    // The press at 98 grabs the thumb (94..103); moving to 148 shifts its left edge by 50 to 144,
    // and 144 × 1000/189 = 761.9 truncates to 761.
    drag(slider, {98, 10}, {{120, 10}, {148, 10}});
    EXPECT_EQ(slider->value, 761);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>{761});
    // The first motion after construction always reports.
    EXPECT_GE(log.count(wxEVT_SCROLL_THUMBTRACK), 1);
}

TEST_F(SliderTest, DragPastEitherEndStopsAtTheLimit)
{
    ZantoSlider* slider = make_slider(500);
    drag(slider, {98, 10}, {{250, 10}, {300, 10}});
    EXPECT_EQ(slider->value, 1000);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>{1000});
    // After the first drag the thumb is at 189..198, so 193 grabs it; the move to −10 clamps at 0.
    drag(slider, {193, 10}, {{-10, 10}});
    EXPECT_EQ(slider->value, 0);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), (std::vector<int>{1000, 0}));
}

TEST_F(SliderTest, ClickOnTheTrackMovesTheThumbStartThere)
{
    ZantoSlider* slider = make_slider(500);
    // x 20 is on the track outside the thumb, so the thumb's left edge jumps there: 20 × 1000/189
    // = 105.8, truncated to 105. This sends a release event but no thumb-track.
    wxtest::click(slider, {20, 10});
    wxtest::pump(30);
    EXPECT_EQ(slider->value, 105);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>{105});
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBTRACK), 0);
    // Also reported when the value stays.
    wxtest::click(slider, {20, 10});
    wxtest::pump(30);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), (std::vector<int>{105, 105}));
}

TEST_F(SliderTest, ClickOutsideTheBandDoesNothing)
{
    ZantoSlider* slider = make_slider(500);
    // Rows 2, 4, 16 and 18 lie just outside the 5..15 band.
    for (int y : {2, 4, 16, 18}) {
        wxtest::click(slider, {20, y});
        wxtest::pump(20);
    }
    EXPECT_EQ(slider->value, 500);
    EXPECT_TRUE(log.events.empty());
    // The band's edges themselves count (5 ≤ y ≤ 15).
    wxtest::click(slider, {20, 15});
    wxtest::pump(30);
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBRELEASE), 1);
}

TEST_F(SliderTest, EndZoneClicksStepAndClamp)
{
    ZantoSlider* slider = make_slider(500);
    slider->SetStep(5);
    EXPECT_EQ(slider->end_zone, 10);
    // x 3 lies in the start zone, so the value drops by one step of 5. From 2 the same click
    // clamps at 0, and from 998 a click in the end zone at 196 clamps at 1000.
    wxtest::click(slider, {3, 10});
    wxtest::pump(30);
    EXPECT_EQ(slider->value, 495);
    slider->SetValue(2);
    wxtest::click(slider, {3, 10});
    wxtest::pump(30);
    EXPECT_EQ(slider->value, 0);
    slider->SetValue(998);
    wxtest::click(slider, {196, 10});
    wxtest::pump(30);
    EXPECT_EQ(slider->value, 1000);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), (std::vector<int>{495, 0, 1000}));
    // A step of 0 keeps the zones.
    slider->SetStep(0);
    EXPECT_EQ(slider->end_zone, 10);
}

TEST_F(SliderTest, SetValueClampsWithoutEvents)
{
    ZantoSlider* slider = make_slider(500);
    // SetValue clamps to the range and, unlike mouse input, sends no scroll event.
    slider->SetValue(1200);
    EXPECT_EQ(slider->value, 1000);
    slider->SetValue(-7);
    EXPECT_EQ(slider->value, 0);
    wxtest::pump(30);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(SliderTest, CaptureLostEndsTheDragWithOneReleaseAndTheLaterButtonUpIsNoClick)
{
    ZantoSlider* slider = make_slider(500);
    wxtest::mouse_down(slider, {98, 10});
    // Same drag arithmetic as above: moving from 98 to 148 gives 761.
    wxtest::mouse_move(slider, {148, 10});
    ASSERT_EQ(slider->value, 761);
    // What the toolkit delivers when a modal box or another application takes the pointer.
    wxMouseCaptureLostEvent lost(slider->GetId());
    lost.SetEventObject(slider);
    slider->ProcessWindowEvent(lost);
    wxtest::pump(30);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>{761}) << "the drag ends where it was";
    // The button comes up later over the track band: no click at the press position.
    wxtest::mouse_up(slider, {20, 10});
    wxtest::pump(30);
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBRELEASE), 1);
    EXPECT_EQ(slider->value, 761);
    // The next click counts again.
    wxtest::click(slider, {20, 10});
    wxtest::pump(30);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), (std::vector<int>{761, 105}));
}

TEST_F(SliderTest, ThumbTrackEventsAreThrottledTo100Milliseconds)
{
    ZantoSlider* slider = make_slider(500);
    // The slider reads time from an injected clock; t0 sits an hour past the clock's zero, so the
    // first motion is far from any starting time.
    auto t0 = ZantoSlider::clock::time_point{} + std::chrono::hours(1);
    auto now = t0;
    slider->SetClock([&] { return now; });
    wxtest::mouse_down(slider, {98, 10});
    // Moves at 0, 50 and 120 ms go to x 100, 125 and 160. The 50 ms move comes within 100 ms of
    // the report at 0 and is dropped, while the 120 ms one reports, giving two thumb-track events.
    for (int ms_x : {0, 50, 120}) {
        now = t0 + std::chrono::milliseconds(ms_x);
        wxtest::mouse_move(slider, {100 + ms_x / 2, 10});
    }
    wxtest::mouse_up(slider, {160, 10});
    wxtest::pump(30);
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBTRACK), 2);
    EXPECT_EQ(log.count(wxEVT_SCROLL_THUMBRELEASE), 1);
}

TEST_F(SliderTest, DegenerateTrackOrRangeKeepsTheValue)
{
    park_pointer(frame);
    struct tcase {
        const char* name;
        wxSize size;
        int min, max;
    };
    // Three ways to leave nothing to map: an empty range, an 11-pixel slider, and a 6-pixel one
    // narrower than the thumb. Each must map any value to pixel 0 and any pixel to min.
    for (const tcase& c : {tcase{"range ends coincide", {200, 20}, 300, 300},
                           tcase{"track of one pixel", {11, 20}, 0, 1000},
                           tcase{"no track", {6, 20}, 0, 1000}}) {
        ZantoSlider* slider = make_slider(c.min, c.size, wxSL_HORIZONTAL, c.min, c.max);
        slider->value = c.min; // in range whatever the case
        EXPECT_EQ(slider->value_to_pixel(slider->value), 0) << c.name;
        EXPECT_EQ(slider->pixel_to_value(5), c.min) << c.name;
        rendered(slider); // paints without dividing by zero
        slider->Destroy();
    }
    ZantoSlider* flat = make_slider(300, {200, 20}, wxSL_HORIZONTAL, 300, 300);
    log.events.clear();
    // Dragging over an empty range still ends with one release that reports the only value, 300.
    drag(flat, {3, 10}, {{100, 10}, {150, 10}});
    EXPECT_EQ(flat->value, 300);
    EXPECT_EQ(log.values(wxEVT_SCROLL_THUMBRELEASE), std::vector<int>{300});
}

TEST_F(SliderTest, TextIsDrawnCentredAboveTheTrack)
{
    park_pointer(frame);
    ZantoSlider* slider = make_slider(0, wxSize(200, 40));
    // Blue text is drawn over the 240 background, so the two renders differ only where text was
    // drawn.
    slider->SetForegroundColour(wxColour(0, 0, 255));
    const wxImage without = rendered(slider);
    slider->SetText("Gain");
    const wxImage with = rendered(slider);
    int changed_above = 0, changed_below = 0, min_x = 200, max_x = -1;
    // Differing pixels mark the text: it must lie wholly above row 20, and its horizontal extent
    // gives its centre.
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 200; ++x)
            if (pixel(without, x, y) != pixel(with, x, y)) {
                (y < 20 ? changed_above : changed_below)++;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
    EXPECT_GT(changed_above, 0);
    EXPECT_EQ(changed_below, 0);
    // Centred on the track's middle (x 100) within a pixel or two of rounding.
    EXPECT_NEAR((min_x + max_x) / 2.0, 100.0, 3.0);
}

} // namespace
