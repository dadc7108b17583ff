/*
 * Drives wxThumbnailCtrl in a 400 × 340 frame, with a button below it to take the focus away. The
 * grid is filled with solid-colour items whose colours let a single pixel identify an item. The
 * fixture records selection, click and return notifications as short strings in the order they
 * arrive, so each test compares the exact sequence along with the resulting selection. Geometry
 * comes from GetItemRect and GetItemRectImage and is checked against a memory painting through
 * PaintContent and against screen grabs, which wait for the queued repaint. The selection table
 * runs every case twice: once with events sent straight to the grid's handler, and once through
 * the display's input simulator.
 */
#include "app/wxThumbnailCtrl/wx_thumbnail_ctrl.h"

#include "library_test_support.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Seven distinct colours; item i uses colour i % 7.
const wxColour item_colours[] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 220}, {230, 200, 20},
                                 {200, 40, 200}, {20, 200, 210}, {120, 70, 20}};

// An item whose picture is one colour filling the image area.
class solid_item : public wxImageThumbnailItem {
public:
    solid_item(const wxString& label, const wxColour& colour, const wxSize& size = wxSize(80, 80))
        : wxImageThumbnailItem(label)
    {
        // The bitmap is set directly as the cached picture, so no file is read; the default size
        // is 80 × 80.
        wxImage image(size);
        image.SetRGB(wxRect(size), colour.Red(), colour.Green(), colour.Blue());
        SetCachedBitmap(wxBitmap(image));
    }
};

wxColour pixel(const wxImage& image, const wxPoint& p)
{
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

wxPoint centre(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

class ThumbnailGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = wxtest::make_frame(wxSize(400, 340));
        // Placed below the grid as a second window that can take the focus.
        other = new wxButton(frame, wxID_ANY, "other", wxPoint(0, 310), wxSize(100, 30));
        grid = new wxThumbnailCtrl(frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 300),
                                   wxTHUMB_NAME_LABEL | wxTHUMB_MULTIPLE_SELECT);
        for (const wxEventTypeTag<wxThumbnailEvent>& type :
             {wxEVT_THUMBNAIL_ITEM_SELECTED, wxEVT_THUMBNAIL_ITEM_DESELECTED, wxEVT_THUMBNAIL_SELECTION_CHANGED,
              wxEVT_THUMBNAIL_LEFT_CLICK, wxEVT_THUMBNAIL_RETURN})
            grid->Bind(type, &ThumbnailGrid::record, this);
        // Lets the frame appear before a test starts.
        wxtest::pump(50);
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    void fill(int count = 7)
    {
        // Frozen while appending, so the grid repaints once after the thaw rather than once per
        // item.
        grid->FreezeUpdates();
        for (int i = 0; i < count; ++i)
            grid->AppendItem(new solid_item(wxString::Format("/library/Materials/Item %d.lxm", i), item_colours[i % 7]));
        grid->ThawUpdates();
        wxtest::pump(50);
        // Events raised by filling are dropped, so a test sees only those its own actions cause.
        events.clear();
    }

    void record(wxThumbnailEvent& event)
    {
        const wxEventType type = event.GetEventType();
        const std::string index = std::to_string(event.GetIndex());
        // Only five types are bound, so any type not matched earlier is the return notification.
        if (type == wxEVT_THUMBNAIL_ITEM_SELECTED)
            events.push_back("selected " + index);
        else if (type == wxEVT_THUMBNAIL_ITEM_DESELECTED)
            events.push_back("deselected " + index);
        else if (type == wxEVT_THUMBNAIL_SELECTION_CHANGED)
            events.push_back("changed");
        else if (type == wxEVT_THUMBNAIL_LEFT_CLICK)
            events.push_back("click " + index);
        else
            events.push_back("return");
    }

    // The grid painted into a memory bitmap of its client size.
    wxImage paint_to_memory()
    {
        wxBitmap target(grid->GetClientSize(), 24);
        {
            wxMemoryDC dc(target);
            // The whole client area is passed as the region to paint.
            grid->PaintContent(dc, wxRegion(wxRect(grid->GetClientSize())));
        }
        return target.ConvertToImage();
    }

    wxRect image_rect(int index) const
    {
        wxRect r;
        // A missing rectangle fails the test, and an empty one is returned.
        EXPECT_TRUE(grid->GetItemRectImage(index, r, true));
        return r;
    }

    wxRect cell_rect(int index) const
    {
        wxRect r;
        EXPECT_TRUE(grid->GetItemRect(index, r, true));
        return r;
    }

    // The grid as the display shows it, once `ready` holds for it (the paint after a
    // change is queued) or after a few seconds.
    wxImage shown(const std::function<bool(const wxImage&)>& ready)
    {
        wxImage screen;
        // The result of the wait is ignored: if ready never holds, the last grab is returned, and
        // the caller's own checks then report the mismatch.
        wxtest::wait_until([&] {
            screen = wxtest::grab_client(grid);
            return ready(screen);
        });
        return screen;
    }

    void focus(wxWindow* window)
    {
        window->SetFocus();
        // SetFocus can take effect later, so the test stops here if the window never gets the
        // focus.
        ASSERT_TRUE(wxtest::wait_until([&] { return wxWindow::FindFocus() == window; }));
    }

    wxFrame* frame = nullptr;
    wxButton* other = nullptr;
    wxThumbnailCtrl* grid = nullptr;
    std::vector<std::string> events;
};

TEST_F(ThumbnailGrid, CellsHaveTheDefaultGeometryAndShowEachPictureAtItsImageCentre)
{
    fill();
    wxClientDC dc(grid);
    dc.SetFont(grid->GetFont());
    const int text_height = dc.GetTextExtent("X").GetHeight();
    // A default cell is 86 wide and 89 plus one line of text high.
    EXPECT_EQ(grid->GetCellSize(), wxSize(86, 89 + text_height));

    const wxImage memory = paint_to_memory();
    // The screen is grabbed again until the last item, 6, shows its colour.
    const wxImage screen = shown([&](const wxImage& image) { return pixel(image, centre(image_rect(6))) == item_colours[6]; });
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const wxPoint c = centre(image_rect(i));
        // The first cell starts at 6, so its centre is 6 + 43 = 49, and each column adds 92 (86
        // plus 6 of spacing): with four columns, item 5 is centred at 141.
        EXPECT_EQ(c.x, 49 + 92 * (i % 4));
        EXPECT_EQ(pixel(memory, c), item_colours[i]);
        EXPECT_EQ(pixel(screen, c), item_colours[i]);
    }
}

TEST_F(ThumbnailGrid, SelectedCellsShowWhetherTheGridHasTheFocusAndTheFocusItemIsOutlined)
{
    fill();
    grid->Select(1);
    // Two pixels inside cell 1 shows the selection background, the same spot in cell 2 shows an
    // unselected cell, and one pixel left of item 1's image, 40 down, shows the focus outline.
    const wxPoint background(cell_rect(1).x + 2, cell_rect(1).y + 2);
    const wxPoint unselected(cell_rect(2).x + 2, cell_rect(2).y + 2);
    const wxPoint outline(image_rect(1).x - 1, image_rect(1).y + 40);
    const wxColour button_face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);

    focus(grid);
    const wxImage screen = shown([&](const wxImage& image) { return pixel(image, outline) == wxColour(100, 80, 80); });
    // While the grid has the focus, the memory painting and the screen must agree.
    for (const wxImage& image : {paint_to_memory(), screen}) {
        EXPECT_EQ(pixel(image, background), wxColour(140, 140, 140));
        EXPECT_EQ(pixel(image, outline), wxColour(100, 80, 80));
        EXPECT_EQ(pixel(image, unselected), button_face);
    }
    focus(other);
    const wxImage memory = paint_to_memory();
    // Without the focus, the selection gets a lighter grey and the outline goes.
    EXPECT_EQ(pixel(memory, background), wxColour(175, 175, 175));
    EXPECT_NE(pixel(memory, outline), wxColour(100, 80, 80));
    // Losing the focus repaints the grid. Without a window manager the display may not
    // report the change to a frame that is not active, so the grid is told as well.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, grid->GetId());
    lost.SetEventObject(grid);
    lost.SetWindow(other);
    grid->GetEventHandler()->ProcessEvent(lost);
    EXPECT_TRUE(wxtest::wait_until([&] {
        const wxImage screen = wxtest::grab_client(grid);
        return pixel(screen, background) == wxColour(175, 175, 175) && pixel(screen, outline) != wxColour(100, 80, 80);
    }));
}

TEST_F(ThumbnailGrid, ANarrowWindowStillHasOneColumn)
{
    fill();
    struct case_t {
        int width;
        int columns;
    };
    // Widths on either side of each step, at 2 × 92 = 184 and 3 × 92 = 276; a width of 40 is
    // narrower than a cell yet still gives one column.
    for (const case_t c : {case_t{40, 1}, case_t{183, 1}, case_t{184, 2}, case_t{275, 2}, case_t{276, 3}}) {
        SCOPED_TRACE(c.width);
        grid->SetClientSize(c.width, 300);
        // A loaded display may allocate the new size (and show or hide the scroll bar) a
        // few events later: wait for the layout to settle rather than for a fixed count.
        EXPECT_TRUE(wxtest::wait_until([&] { return grid->GetColumns() == c.columns; }));
        EXPECT_EQ(grid->GetColumns(), c.columns);
        int row = 0, col = 0;
        // The item whose index equals the column count must start the second row.
        grid->GetRowCol(c.columns, grid->GetClientSize(), row, col);
        EXPECT_EQ(row, 1);
        EXPECT_EQ(col, 0);
    }
}

TEST_F(ThumbnailGrid, HitTestingFindsCellsOnlyInsideThem)
{
    fill();
    struct case_t {
        wxPoint point;
        int index; // -1: nothing
    };
    const wxRect first = cell_rect(0);
    // 4 × 92 + 10 = 378 lies right of the fourth cell, which ends at 6 + 3 × 92 + 86 = 368. Item 6
    // is in column 2 of row 1, so 92 further right lands on a cell with no item.
    const case_t cases[] = {
        {centre(first), 0},
        {centre(cell_rect(6)), 6},
        {wxPoint(first.GetRight() + 3, first.y + 10), -1},   // gap between columns
        {wxPoint(first.x + 10, first.GetBottom() + 3), -1},  // gap between rows
        {wxPoint(2, 2), -1},                                 // the spacing before the first cell
        {wxPoint(-500, -500), -1},
        {wxPoint(-30, 20), -1},
        {wxPoint(20, -30), -1},
        {wxPoint(4 * 92 + 10, first.y + 10), -1},            // right of the last column
        {centre(cell_rect(6)) + wxPoint(92, 0), -1},         // past the last item
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(wxString::Format("%d,%d", c.point.x, c.point.y).ToStdString());
        int index = -1;
        // ItemAtPoint returns whether a cell was hit; the index is compared only on a hit.
        EXPECT_EQ(grid->ItemAtPoint(c.point, index), c.index != -1);
        if (c.index != -1) {
            EXPECT_EQ(index, c.index);
        }
    }
}

// One user action on the grid, done either by calling the grid's handlers with made-up
// events or through the display's input simulator.
struct action_t {
    enum kind_t { click, key, delete_item, click_point } kind;
    int value; // item index, key code, or unused
    int modifiers = wxMOD_NONE;
    wxPoint point{};
};

// Helpers that build one action each, with defaults for the fields that action does not use.
action_t click(int index, int modifiers = wxMOD_NONE) { return {action_t::click, index, modifiers}; }
action_t key(int code, int modifiers = wxMOD_NONE) { return {action_t::key, code, modifiers}; }
action_t delete_item(int index) { return {action_t::delete_item, index}; }
action_t click_at(const wxPoint& point) { return {action_t::click_point, 0, wxMOD_NONE, point}; }

struct selection_case_t {
    const char* name;
    std::vector<action_t> setup;
    action_t action;
    std::vector<std::string> events;
    std::vector<int> selection;
    // count is 7 after a fill, and 6 in the cases that delete an item.
    int anchor = -2; // -2: not checked
    int count = 7;
};

// Three pixels right of the first cell's edge at 6 + 86, so the point is inside the gap before the
// second column, and y = 50 is within the first row.
const wxPoint gap_between_cells{6 + 86 + 3, 50};

// Events are listed in the order the grid sends them. With several items selected, a press only
// reports the click, and the narrowing happens on release. Keys at an edge send nothing. The first
// key after a fill selects item 0 whatever the key. Deleting item 2 moves the selected item 5 to
// index 4 and sends no event.
const selection_case_t selection_cases[] = {
    {"click", {}, click(2), {"selected 2", "changed", "click 2"}, {2}},
    {"shift extends from the anchor", {click(2)}, click(5, wxMOD_SHIFT),
     {"selected 2", "selected 3", "selected 4", "selected 5", "changed", "click 5"}, {2, 3, 4, 5}, 2},
    {"shift back past the anchor", {click(2), click(5, wxMOD_SHIFT)}, click(0, wxMOD_SHIFT),
     {"selected 2", "selected 1", "selected 0", "changed", "click 0"}, {2, 1, 0}, 2},
    {"ctrl adds", {click(1)}, click(3, wxMOD_CONTROL), {"selected 3", "changed", "click 3"}, {1, 3}},
    {"ctrl removes", {click(1), click(3, wxMOD_CONTROL)}, click(1, wxMOD_CONTROL),
     {"deselected 1", "changed", "click 1"}, {3}},
    {"a click on the selection", {click(2)}, click(2), {"click 2"}, {2}},
    {"a press keeps a multiple selection, the release narrows it", {click(1), click(3, wxMOD_CONTROL)}, click(3),
     {"click 3", "deselected 1", "selected 3", "changed"}, {3}},
    {"home on a sole item 0", {click(0)}, key(WXK_HOME), {"selected 0", "changed"}, {0}},
    {"down on the last row", {click(5)}, key(WXK_DOWN), {}, {5}},
    {"right on the last item", {click(6)}, key(WXK_RIGHT), {}, {6}},
    {"up on the first row", {click(2)}, key(WXK_UP), {}, {2}},
    {"left on item 0", {click(0)}, key(WXK_LEFT), {}, {0}},
    {"down a row", {click(1)}, key(WXK_DOWN), {"deselected 1", "selected 5", "changed"}, {5}},
    {"page down near the end", {click(1)}, key(WXK_PAGEDOWN), {"deselected 1", "selected 6", "changed"}, {6}},
    {"end", {click(1)}, key(WXK_END), {"deselected 1", "selected 6", "changed"}, {6}},
    {"shift and a key", {click(1)}, key(WXK_RIGHT, wxMOD_SHIFT), {"selected 1", "selected 2", "changed"}, {1, 2}},
    {"the first key after filling", {}, key(WXK_END), {"selected 0", "changed"}, {0}},
    {"return", {click(4)}, key(WXK_RETURN), {"return"}, {4}},
    {"a click in a gap", {click(3)}, click_at(gap_between_cells), {}, {3}},
    {"a click far off the cells", {click(3)}, click_at(wxPoint(-500, -500)), {}, {3}},
    {"deleting an item before the selection", {click(5)}, delete_item(2), {}, {4}, -2, 6},
    {"deleting the selected item", {click(3)}, delete_item(3), {"deselected 3", "changed"}, {}, -2, 6},
};

class SelectionTable : public ThumbnailGrid, public ::testing::WithParamInterface<bool> {
protected:
    // false sends made-up events to the handler, and true goes through wxUIActionSimulator.
    bool simulated() const { return GetParam(); }

    void run(const action_t& a)
    {
        // A click targets its item's centre, and click_point targets its own point; key and delete
        // actions ignore the point.
        const wxPoint point = a.kind == action_t::click ? centre(cell_rect(a.value)) : a.point;
        switch (a.kind) {
        case action_t::click:
        case action_t::click_point:
            simulated() ? simulate_click(point, a.modifiers) : send_click(point, a.modifiers);
            break;
        case action_t::key:
            simulated() ? simulate_key(a.value, a.modifiers) : send_key(a.value, a.modifiers);
            break;
        case action_t::delete_item:
            grid->DeleteItem(a.value);
            break;
        }
    }

    void send_click(const wxPoint& point, int modifiers)
    {
        // Press, then release, each carrying the modifiers, handled at once without the display.
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetEventObject(grid);
            event.SetPosition(point);
            event.SetShiftDown(modifiers & wxMOD_SHIFT);
            event.SetControlDown(modifiers & wxMOD_CONTROL);
            event.SetLeftDown(type == wxEVT_LEFT_DOWN);
            grid->GetEventHandler()->ProcessEvent(event);
        }
    }

    void send_key(int code, int modifiers)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.SetEventObject(grid);
        // The WXK code is written straight into the event's key code.
        event.m_keyCode = code;
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        grid->GetEventHandler()->ProcessEvent(event);
    }

    void simulate_click(const wxPoint& point, int modifiers)
    {
        // A point off the window would land on another one: the far corner of the grid's
        // frame stands in, outside every cell as well.
        if (!wxRect(grid->GetClientSize()).Contains(point)) {
            send_click(point, modifiers);
            return;
        }
        // Two presses at one place within the double-click time would be one double click.
        if (point == last_click && clock.Time() < 600)
            wxtest::pump(int(600 - clock.Time()));
        wxUIActionSimulator sim;
        // The modifier keys are held across the press and the release and let go afterwards.
        hold(sim, modifiers, true);
        wxtest::mouse_down(grid, point);
        wxtest::mouse_up(grid, point);
        hold(sim, modifiers, false);
        wxtest::pump(40);
        // Remembered so the next click at the same point can be delayed.
        last_click = point;
        clock.Start();
    }

    wxPoint last_click{-1, -1};
    wxStopWatch clock;

    void simulate_key(int code, int modifiers)
    {
        // Simulated keys go to the focused window, so the grid takes the focus first.
        focus(grid);
        wxUIActionSimulator sim;
        sim.Char(code, modifiers);
        wxtest::pump(60);
    }

    static void hold(wxUIActionSimulator& sim, int modifiers, bool down)
    {
        // Only shift and control are pressed; any other modifier bit is ignored.
        for (const auto& [mod, key] : {std::pair{wxMOD_SHIFT, WXK_SHIFT}, std::pair{wxMOD_CONTROL, WXK_CONTROL}})
            if (modifiers & mod)
                down ? sim.KeyDown(key) : sim.KeyUp(key);
        wxtest::pump(30);
    }
};

TEST_P(SelectionTable, SendsTheEventsOfEachChangeInOrder)
{
    for (const selection_case_t& c : selection_cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a freshly filled seven-item grid.
        grid->ClearItems();
        fill();
        for (const action_t& a : c.setup)
            run(a);
        // Read before the action. In a deletion case the item that should end up at the first
        // selected index is taken one index higher: deleting 2 with 5 selected reads item 5, which
        // must then be found at index 4. With nothing selected, nothing is kept.
        wxThumbnailItem* const kept = c.selection.empty() ? nullptr : grid->GetItem(c.selection.front() + (c.count < 7 ? 1 : 0));
        events.clear();
        run(c.action);
        // The full sequence must match, order included.
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(grid->GetSelections(), c.selection);
        EXPECT_EQ(grid->GetCount(), c.count);
        if (c.anchor != -2) {
            EXPECT_EQ(grid->GetAnchor(), c.anchor);
        }
        if (c.action.kind == action_t::delete_item && kept) {
            EXPECT_EQ(grid->GetItem(c.selection.front()), kept);
        }
    }
}

// The two runs are named by the param: false is "called", true is "simulated".
INSTANTIATE_TEST_SUITE_P(ByCallsAndBySimulator, SelectionTable, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "simulated" : "called"; });

// Right button, double click and drag notifications, from made-up mouse events.
TEST_F(ThumbnailGrid, RightClicksDoubleClicksAndDragsAreReported)
{
    fill();
    std::vector<std::string> others;
    // Turns each extra notification into a string with its index, position, item indices and
    // flags.
    auto note = [&](wxThumbnailEvent& event) {
        const wxEventType type = event.GetEventType();
        std::string text = type == wxEVT_THUMBNAIL_RIGHT_CLICK              ? "right click"
                           : type == wxEVT_THUMBNAIL_BACKGROUND_RIGHT_CLICK ? "background right click"
                           : type == wxEVT_THUMBNAIL_LEFT_DCLICK            ? "double click"
                                                                             : "drag";
        text += " " + std::to_string(event.GetIndex());
        // A double click is reported without its position.
        if (type != wxEVT_THUMBNAIL_LEFT_DCLICK)
            text += wxString::Format(" at %d,%d", event.GetPosition().x, event.GetPosition().y).ToStdString();
        for (const int i : event.GetItemIndices())
            text += " [" + std::to_string(i) + "]";
        // Flags are added only when non-zero; shift held during the right click is expected to
        // show as flags 1.
        if (event.GetFlags())
            text += " flags " + std::to_string(event.GetFlags());
        others.push_back(text);
    };
    for (const wxEventTypeTag<wxThumbnailEvent>& type :
         {wxEVT_THUMBNAIL_RIGHT_CLICK, wxEVT_THUMBNAIL_BACKGROUND_RIGHT_CLICK, wxEVT_THUMBNAIL_LEFT_DCLICK,
          wxEVT_THUMBNAIL_BEGIN_DRAG})
        grid->Bind(type, note);

    // These events go straight to the handler, with no press first unless a step sends one.
    auto send = [&](wxEventType type, const wxPoint& at, bool left_down = false, bool shift = false) {
        wxMouseEvent event(type);
        event.SetEventObject(grid);
        event.SetPosition(at);
        event.SetLeftDown(left_down);
        event.SetShiftDown(shift);
        grid->GetEventHandler()->ProcessEvent(event);
    };
    const wxPoint three = centre(cell_rect(3));
    const wxPoint background = gap_between_cells;

    struct step_t {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> events;
        std::vector<std::string> others;
        std::vector<int> selection;
    };
    // The drag is reported with index −1 and item 3 among the dragged indices, at the point of the
    // first motion, for both motions of one drag.
    const step_t steps[] = {
        {"right press on an unselected item selects it alone",
         [&] { send(wxEVT_RIGHT_DOWN, three, false, true); }, {"selected 3", "changed"}, {}, {3}},
        {"right release on it", [&] { send(wxEVT_RIGHT_UP, three, false, true); }, {},
         {wxString::Format("right click 3 at %d,%d flags 1", three.x, three.y).ToStdString()}, {3}},
        {"right release off the items", [&] { send(wxEVT_RIGHT_UP, background); }, {},
         {wxString::Format("background right click -1 at %d,%d", background.x, background.y).ToStdString()}, {3}},
        {"double click", [&] { send(wxEVT_LEFT_DCLICK, three); }, {}, {"double click 3"}, {3}},
        {"drag: the start is where the first motion was",
         [&] {
             send(wxEVT_MOTION, three + wxPoint(5, 0), true);
             send(wxEVT_MOTION, three + wxPoint(20, 4), true);
         },
         {}, {wxString::Format("drag -1 at %d,%d [3]", three.x + 5, three.y).ToStdString(),
              wxString::Format("drag -1 at %d,%d [3]", three.x + 5, three.y).ToStdString()}, {3}},
        {"a motion without the button ends the drag; the next starts anew",
         [&] {
             send(wxEVT_MOTION, three);
             send(wxEVT_MOTION, three + wxPoint(1, 1), true);
         },
         {}, {wxString::Format("drag -1 at %d,%d [3]", three.x + 1, three.y + 1).ToStdString()}, {3}},
    };
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.name);
        events.clear();
        others.clear();
        s.act();
        EXPECT_EQ(events, s.events);
        EXPECT_EQ(others, s.others);
        EXPECT_EQ(grid->GetSelections(), s.selection);
    }
    // None of the steps moves the focus item off item 3.
    EXPECT_EQ(grid->GetFocusItem(), 3);
}

TEST_F(ThumbnailGrid, AnEmptyGridIgnoresKeysAndOffersNoSelectAll)
{
    // With no items there is nothing to move the focus to.
    EXPECT_FALSE(grid->MoveFocusByKey(WXK_DOWN, 0));
    wxUpdateUIEvent update(wxID_SELECTALL);
    grid->GetEventHandler()->ProcessEvent(update);
    EXPECT_FALSE(update.GetEnabled());
    // An empty grid is expected to have no vertical scroll unit.
    int unit_x = -1, unit_y = -1;
    grid->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    EXPECT_EQ(unit_y, 0);
    EXPECT_TRUE(events.empty());

    const wxImage memory = paint_to_memory();
    // An empty grid paints only its background colour.
    EXPECT_EQ(pixel(memory, wxPoint(50, 50)), grid->GetBackgroundColour());

    fill(3);
    // Select all picks every item and moves the focus to the last one, without sending any of the
    // recorded notifications.
    wxCommandEvent select_all(wxEVT_MENU, wxID_SELECTALL);
    grid->GetEventHandler()->ProcessEvent(select_all);
    EXPECT_EQ(grid->GetSelections(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(grid->GetFocusItem(), 2);
    EXPECT_TRUE(events.empty());
}

TEST_F(ThumbnailGrid, KeysScrollTheFocusItemIntoView)
{
    fill(40);
    focus(grid);
    grid->MoveFocusByKey(WXK_DOWN, 0); // the first key only selects item 0
    grid->MoveFocusByKey(WXK_END, 0);
    wxtest::pump(20);
    // After End, the last cell must lie fully inside the visible client area and be hit at its
    // centre.
    const wxRect last = cell_rect(39);
    EXPECT_GE(last.y, 0);
    EXPECT_LE(last.GetBottom(), grid->GetClientSize().y);
    int index = -1;
    EXPECT_TRUE(grid->ItemAtPoint(centre(last), index));
    EXPECT_EQ(index, 39);

    grid->MoveFocusByKey(WXK_HOME, 0);
    wxtest::pump(20);
    // Home scrolls back to the top, where the first cell sits at its 6 pixels of spacing.
    EXPECT_EQ(cell_rect(0).y, 6);
}

TEST_F(ThumbnailGrid, WhileFrozenNothingIsRepaintedUntilTheLastThaw)
{
    fill(3);
    const wxPoint c = centre(image_rect(0));
    shown([&](const wxImage& image) { return pixel(image, c) == item_colours[0]; });
    // Freezing twice needs two thaws before the grid repaints.
    grid->FreezeUpdates();
    grid->FreezeUpdates();
    grid->ClearItems();
    grid->AppendItem(new solid_item("/x/new.lxm", *wxBLACK));
    wxtest::pump(60);
    EXPECT_EQ(pixel(wxtest::grab_client(grid), c), item_colours[0]);
    // After the first thaw one freeze remains, so the old colour must still show.
    grid->ThawUpdates();
    wxtest::pump(60);
    EXPECT_EQ(pixel(wxtest::grab_client(grid), c), item_colours[0]);
    grid->ThawUpdates();
    // The last thaw lets the new black item be painted.
    EXPECT_TRUE(wxtest::wait_until([&] { return pixel(wxtest::grab_client(grid), c) == *wxBLACK; }));
}

} // namespace
