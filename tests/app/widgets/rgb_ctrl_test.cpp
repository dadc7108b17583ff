/*
 * Tests the colour popup's shared list of recent colours and the popup's layout. SetUp builds a
 * fresh frame and popup for each test. open_and_close sets a colour, shows the popup and hides it
 * again, and the tests expect that to record the colour in the static recent_colours list. That
 * list belongs to the whole run and so outlives each test. The first test therefore relies on
 * running before any other, and the later ones clear the list before use.
 */
#include "app/widgets/rgb_ctrl.h"

#include "app/core/text/resource_folders.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/statbox.h>

#include <vector>

namespace {

using app::colour3;
using app::RGBCtrl;

class RGBCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        app::set_resource_folders({"res"});
        owner = wxtest::make_frame(wxSize(200, 100));
        // Both callbacks ignore their arguments, since these tests look only at the popup's own
        // state.
        popup = new RGBCtrl(owner, app::picker_style_t{}, [](const colour3&) {}, [](bool) {});
    }
    void TearDown() override { wxtest::destroy_now(owner); }

    // The tests below expect the show-then-hide sequence to append the colour to recent_colours.
    void open_and_close(const colour3& c)
    {
        popup->SetColour(c);
        popup->Show(true);
        popup->Show(false);
    }

    wxFrame* owner = nullptr;
    RGBCtrl* popup = nullptr;
};

// Runs first: the list belongs to the whole run.
TEST_F(RGBCtrlTest, FirstPopupOfARunListsNone)
{
    EXPECT_TRUE(RGBCtrl::recent_colours.empty());
    popup->Show(true);
    EXPECT_TRUE(popup->panel->history.empty());
    EXPECT_EQ(popup->panel->previous_swatch->GetBackgroundColour(), wxColour(255, 255, 255));
    popup->Show(false);
}

// Nine entries is the cap: ten colours leave colours[1] to colours[9], oldest first, told apart by
// their red part i / 10.
TEST_F(RGBCtrlTest, TenDistinctColoursLeaveTheNineNewestOldestFirst)
{
    RGBCtrl::recent_colours.clear();
    std::vector<colour3> colours;
    for (int i = 0; i < 10; ++i)
        colours.push_back(colour3(i / 10.0f, 0.5f, 1.0f - i / 10.0f));
    for (const colour3& c : colours)
        open_and_close(c);
    ASSERT_EQ(RGBCtrl::recent_colours.size(), 9u);
    auto it = RGBCtrl::recent_colours.begin();
    for (int i = 1; i < 10; ++i, ++it)
        EXPECT_EQ((*it)[0], colours[i][0]) << i;
    // The next popup shows them, newest as the previous colour.
    auto* other = new RGBCtrl(owner, app::picker_style_t{}, [](const colour3&) {}, [](bool) {});
    // A popup shown later loads the shared list into its history, with the newest colour last.
    other->Show(true);
    EXPECT_EQ(other->panel->history.size(), 9u);
    EXPECT_EQ(other->panel->history.back()[0], colours[9][0]);
    other->Show(false);
}

TEST_F(RGBCtrlTest, OneColourClosedTwiceIsAddedOnce)
{
    RGBCtrl::recent_colours.clear();
    open_and_close({0.3f, 0.2f, 0.1f});
    open_and_close({0.3f, 0.2f, 0.1f});
    EXPECT_EQ(RGBCtrl::recent_colours.size(), 1u);
    // Only a colour equal to the last entry is dropped: this one differs in blue, so closing the
    // first colour again after it makes a third entry.
    open_and_close({0.3f, 0.2f, 0.2f});
    open_and_close({0.3f, 0.2f, 0.1f});
    EXPECT_EQ(RGBCtrl::recent_colours.size(), 3u) << "only equal neighbours at the end merge";
}

TEST_F(RGBCtrlTest, HoldsOnePickerInAStaticBox)
{
    EXPECT_EQ(popup->GetTitle(), "Color Dialog");
    // The picker panel sits directly inside a labelled static box.
    auto* box = dynamic_cast<wxStaticBox*>(popup->panel->GetParent());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLabel(), "Color Picker");
    const std::list<colour3> presets = popup->panel->common;
    // Eight preset colours, the last of them magenta (1, 0, 1).
    ASSERT_EQ(presets.size(), 8u);
    EXPECT_EQ(presets.back()[0], 1.0f);
    EXPECT_EQ(presets.back()[1], 0.0f);
    EXPECT_EQ(presets.back()[2], 1.0f);
}

} // namespace
