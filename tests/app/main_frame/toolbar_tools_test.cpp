/*
 * Builds the main toolbar on a frame and checks the tools' order, ids, labels and the three
 * bitmaps kept for each tool in a table. add_main_toolbar_tools fills both the toolbar and the
 * table. set_tool_state and update_toolbar_states then switch a tool's shown bitmap between the
 * table's off and on entries. A toolbar subclass counts SetToolNormalBitmap calls, so the tests
 * can show that a switch changes the existing tool in place and that a switch to the current state
 * makes no call. The expected list also records which tools have an on look at all.
 */
#include "app/main_frame/toolbar_tools.h"

#include "app/main_frame/main_menu_bar.h"
#include "app/ui/command_ids.h"
#include "main_frame_test_support.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <string>
#include <vector>

namespace {

namespace id = app::command_id;

// Counts the calls that change a tool's bitmap.
class counting_toolbar : public wxToolBar {
public:
    using wxToolBar::wxToolBar;
    // Counts first, then forwards, so the toolbar still shows the new bitmap while the test sees
    // how many switches happened.
    void SetToolNormalBitmap(int tool, const wxBitmapBundle& bitmap) override
    {
        ++normal_bitmap_calls;
        wxToolBar::SetToolNormalBitmap(tool, bitmap);
    }
    // Stays zero while SetUp adds the tools; the channel test relies on that and expects no call
    // before its first real switch.
    int normal_bitmap_calls = 0;
};

// A light background: icons grey 110, dim 200, lit 110.
const app::ui_style_t style = app::make_ui_style({220, 220, 220}, {10, 17}, *wxBLACK, 7);

// Each test gets a new 900 by 200 frame whose toolbar is the counting subclass, filled once with
// the main tools and their bitmap table.
class ToolbarTest : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        frame = wxtest::make_frame(wxSize(900, 200));
        toolbar = new counting_toolbar(frame, wxID_ANY);
        // The toolbar is attached to the frame before any tool is added to it.
        frame->SetToolBar(toolbar);
        app::add_main_toolbar_tools(toolbar, table, style);
        wxtest::pump(50);
    }
    // The frame owns the toolbar, so this destroys both and leaves toolbar dangling.
    void TearDown() override { wxtest::destroy_now(frame); }

    wxFrame* frame = nullptr;
    counting_toolbar* toolbar = nullptr;
    // Keyed by tool id; each entry holds the current, on and off bitmaps, and current starts out
    // as the off bitmap.
    app::tool_bitmap_table_t table;
};

// One expected toolbar position; a separator is checked only by its kind.
struct tool_t {
    int id; // wxID_SEPARATOR for a separator
    const char* label;
    // Resource icon name and colour of the look a tool has while it is off.
    const char* off_icon;
    wxColour off_colour;
    // Look shown when the tool is switched on; channel tools reuse their off icon in the lit
    // colour.
    const char* on_icon; // nullptr for a plain tool
    wxColour on_colour;
};

// Plain tools show one icon in the ordinary icon colour. Channel tools are dim when off and lit
// when on. The pause tool switches between two different icons, both in the ordinary colour, and
// its off look offers Resume.
std::vector<tool_t> expected_tools()
{
    const wxColour icon = style.icon_colour, dim = style.icon_dim_colour, lit = style.icon_lit_colour;
    // Separators compare only by kind, so their other fields stay empty.
    const tool_t sep{wxID_SEPARATOR, "", "", {}, nullptr, {}};
    auto plain = [&](int tool, const char* label, const char* name) { return tool_t{tool, label, name, icon, nullptr, {}}; };
    auto channel = [&](int tool, const char* label, const char* name) { return tool_t{tool, label, name, dim, name, lit}; };
    // 23 positions in all, 17 tools and 6 separators, in the order the toolbar must show them.
    return {plain(id::import_model, "Import Model", "ImportAsset"),
            plain(id::reimport_model, "Re-import Model", "ReimportAsset"),
            sep,
            {id::toggle_pause, "Pause/Resume Rendering", "ResumeRendering", icon, "PauseRendering", icon},
            plain(id::render_animation, "Render Animation", "RenderAnimation"),
            plain(id::save_image, "Save Image", "SaveImage"),
            sep,
            plain(wxID_UNDO, "Undo", "Undo"),
            plain(wxID_REDO, "Redo", "Redo"),
            sep,
            channel(id::fit_viewport, "Fit Viewport", "FitViewport"),
            sep,
            plain(id::change_render_mode, "Change Render Mode", "ChangeRenderMode"),
            plain(id::change_resolution, "Change Resolution", "ChangeResolution"),
            plain(id::change_quality, "Change Quality", "ChangeQuality"),
            sep,
            plain(id::zoom_extents, "Zoom Extents", "ZoomExtents"),
            plain(id::zoom_extents_selected, "Zoom Extents Selected", "ZoomExtentsSelected"),
            sep,
            channel(id::red_channel, "Toggle Red Channel", "RedChannel"),
            channel(id::green_channel, "Toggle Green Channel", "GreenChannel"),
            channel(id::blue_channel, "Toggle Blue Channel", "BlueChannel"),
            channel(id::alpha_channel, "Toggle Alpha Channel", "AlphaChannel")};
}

TEST_F(ToolbarTest, ToolsInOrderWithLabelsTooltipsAndBitmapTriples)
{
    const std::vector<tool_t> want = expected_tools();
    // The count includes separators, so an extra or missing separator fails here, before the loop.
    ASSERT_EQ(toolbar->GetToolsCount(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const tool_t& w = want[i];
        const wxToolBarToolBase* tool = toolbar->GetToolByPos(int(i));
        // Adds the position and label to every failure message raised in this iteration.
        SCOPED_TRACE("tool #" + std::to_string(i) + " " + w.label);
        ASSERT_NE(tool, nullptr);
        if (w.id == wxID_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), w.id);
        // Channel tools are normal tools too: their on state shows only through the bitmap, not
        // through a check kind.
        EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(tool->GetLabel().utf8_string(), w.label);
        // The short and long help both repeat the label.
        EXPECT_EQ(tool->GetShortHelp().utf8_string(), w.label);
        EXPECT_EQ(tool->GetLongHelp().utf8_string(), w.label);
        EXPECT_TRUE(mwtest::shows_icon(tool->GetNormalBitmap(), w.off_icon, w.off_colour));

        // Exactly one table entry for each non-separator tool.
        ASSERT_EQ(table.count(w.id), 1u);
        const auto& [current, on, off] = table.at(w.id);
        // A new tool starts off: its current bitmap is the off bitmap itself.
        EXPECT_TRUE(current.IsSameAs(off));
        EXPECT_TRUE(mwtest::shows_icon(off, w.off_icon, w.off_colour));
        if (w.on_icon) {
            EXPECT_TRUE(mwtest::shows_icon(on, w.on_icon, w.on_colour));
            // The on look is also stored as the tool's disabled bitmap.
            EXPECT_TRUE(mwtest::shows_icon(tool->GetDisabledBitmap(), w.on_icon, w.on_colour));
        } else {
            // Plain tools have neither an on bitmap nor a disabled bitmap.
            EXPECT_FALSE(on.IsOk());
            EXPECT_FALSE(tool->GetDisabledBitmapBundle().IsOk());
        }
    }
}

TEST_F(ToolbarTest, ChannelToolSwitchesBetweenDimAndLitInPlace)
{
    // Kept to show later that switching changes this tool object instead of recreating it.
    const wxToolBarToolBase* red = toolbar->FindById(id::red_channel);
    const std::size_t count = toolbar->GetToolsCount();

    app::set_tool_state(toolbar, table, id::red_channel, false); // already off: nothing to do
    EXPECT_EQ(toolbar->normal_bitmap_calls, 0);

    app::set_tool_state(toolbar, table, id::red_channel, true);
    EXPECT_EQ(toolbar->normal_bitmap_calls, 1);
    // Same tool object after the switch, so the tool was not deleted and inserted again.
    EXPECT_EQ(toolbar->FindById(id::red_channel), red);
    EXPECT_TRUE(mwtest::shows_icon(red->GetNormalBitmap(), "RedChannel", style.icon_lit_colour));
    // The table's current entry now refers to the on bitmap.
    EXPECT_TRUE(table.at(id::red_channel)[app::tool_current].IsSameAs(table.at(id::red_channel)[app::tool_on]));

    // Asking for the state the tool is already in makes no call, so the count stays at one.
    app::set_tool_state(toolbar, table, id::red_channel, true);
    EXPECT_EQ(toolbar->normal_bitmap_calls, 1);

    app::set_tool_state(toolbar, table, id::red_channel, false);
    EXPECT_EQ(toolbar->normal_bitmap_calls, 2);
    EXPECT_EQ(toolbar->FindById(id::red_channel), red);
    // Two switches leave the number of tools unchanged.
    EXPECT_EQ(toolbar->GetToolsCount(), count);
    EXPECT_TRUE(mwtest::shows_icon(red->GetNormalBitmap(), "RedChannel", style.icon_dim_colour));
}

// Plain tools have no on bitmap, and 123456 has no table entry; neither makes a bitmap call, in
// either direction.
TEST_F(ToolbarTest, PlainToolsNeverSwitch)
{
    app::set_tool_state(toolbar, table, id::import_model, true);
    app::set_tool_state(toolbar, table, id::import_model, false);
    app::set_tool_state(toolbar, table, 123456, true); // not a tool
    EXPECT_EQ(toolbar->normal_bitmap_calls, 0);
}

TEST_F(ToolbarTest, StatesShowChannelsFitAndPause)
{
    // One state and the tools expected lit under it; every other tool in toggles must show its off
    // look.
    struct tcase {
        app::toolbar_state_t state;
        std::vector<int> on;
    };
    // The six tools that have an on look.
    const std::vector<int> toggles = {id::red_channel, id::green_channel, id::blue_channel, id::alpha_channel,
                                      id::fit_viewport, id::toggle_pause};
    // A state holds the channel flags, then the fit setting, then whether rendering runs. Flags 7
    // light red, green and blue, 8 lights only alpha and 15 lights all four. The two booleans
    // light fit_viewport and toggle_pause.
    for (const tcase& c : {tcase{{7, false, false}, {id::red_channel, id::green_channel, id::blue_channel}},
                           tcase{{15, true, true},
                                 {id::red_channel, id::green_channel, id::blue_channel, id::alpha_channel,
                                  id::fit_viewport, id::toggle_pause}},
                           tcase{{8, false, true}, {id::alpha_channel, id::toggle_pause}},
                           tcase{{0, true, false}, {id::fit_viewport}}}) {
        app::update_toolbar_states(toolbar, table, c.state);
        for (int tool : toggles) {
            // A tool is expected on exactly when the case lists it.
            const bool on = std::find(c.on.begin(), c.on.end(), tool) != c.on.end();
            const auto& looks = table.at(tool);
            // Compares the current entry with whichever of the on and off entries the case calls
            // for.
            EXPECT_TRUE(looks[app::tool_current].IsSameAs(looks[on ? app::tool_on : app::tool_off]))
                << "flags " << c.state.channel_flags << " tool " << tool;
        }
    }
    // A running renderer offers to pause, a paused one to resume.
    app::update_toolbar_states(toolbar, table, {7, false, true});
    EXPECT_TRUE(mwtest::shows_icon(toolbar->FindById(id::toggle_pause)->GetNormalBitmap(), "PauseRendering",
                                   style.icon_colour));
    app::update_toolbar_states(toolbar, table, {7, false, false});
    EXPECT_TRUE(mwtest::shows_icon(toolbar->FindById(id::toggle_pause)->GetNormalBitmap(), "ResumeRendering",
                                   style.icon_colour));
}

// The menu item and the tool of one command are one id, so one binding serves both.
TEST_F(ToolbarTest, MenuItemAndToolOfACommandShareTheirId)
{
    // The bar is not attached to any frame, so the test owns it and frees it through unique_ptr.
    const app::main_menus_t menus = app::build_main_menu_bar();
    std::unique_ptr<wxMenuBar> bar(menus.bar);
    // These are menu labels, not tool labels: the menu says Reimport Model where the tool says
    // Re-import Model, so the match goes through the id.
    for (const char* label : {"Import Model", "Reimport Model", "Save Image", "Render Animation", "Zoom Extents",
                              "Zoom Extents Selected", "Undo", "Redo"}) {
        int menu_id = wxNOT_FOUND;
        // Stops at the first menu holding the label; GetMenuItems lists only a menu's own items,
        // not the items of its submenus.
        for (std::size_t m = 0; m < bar->GetMenuCount() && menu_id == wxNOT_FOUND; ++m)
            for (const wxMenuItem* item : bar->GetMenu(m)->GetMenuItems())
                if (item->GetItemLabelText() == label)
                    menu_id = item->GetId();
        ASSERT_NE(menu_id, wxNOT_FOUND) << label;
        // The toolbar must hold a tool with the same id as the menu item.
        EXPECT_NE(toolbar->FindById(menu_id), nullptr) << label;
    }

    int menu_hits = 0;
    // Bound on the frame for the import id only; each call adds one only when the id matches.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { menu_hits += e.GetId() == id::import_model; }, id::import_model);
    wxCommandEvent tool_event(wxEVT_TOOL, id::import_model);
    tool_event.SetEventObject(toolbar);
    // In wxWidgets, wxEVT_TOOL is the same event type as wxEVT_MENU, and the command event travels
    // from the toolbar up to the frame, so the menu binding catches the tool click.
    toolbar->ProcessWindowEvent(tool_event);
    EXPECT_EQ(menu_hits, 1);
}

} // namespace
