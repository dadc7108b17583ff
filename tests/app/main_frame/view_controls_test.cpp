/*
 * Builds the whole main window into a test frame, then drives ViewControls through tool presses
 * and menu commands. The fixture stands in for the app through view_control_hooks_t. Its lambdas
 * return the fixture's renderer type, quality, resolution, fit and rendering fields, count
 * repaints, and record each popup as it is shown, optionally choosing one entry while the popup is
 * still open. Tests change those fields after the controls exist, so the controls read the hooks
 * at each press. The toolbar counts bitmap switches the same way as in the toolbar tests.
 */
#include "app/main_frame/view_controls.h"

#include "app/core/jobs/message_box.h"
#include "app/ui/command_ids.h"
#include "main_frame_test_support.h"

#include "render_api/params.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace id = app::command_id;
namespace vp = vorta::params;

// Counts each bitmap switch, then forwards to the base so the tool still changes.
class counting_toolbar : public wxToolBar {
public:
    using wxToolBar::wxToolBar;
    void SetToolNormalBitmap(int tool, const wxBitmapBundle& bitmap) override
    {
        ++calls;
        wxToolBar::SetToolNormalBitmap(tool, bitmap);
    }
    int calls = 0;
};

// A frame whose toolbar counts the bitmap switches.
class test_frame : public wxFrame {
public:
    test_frame() : wxFrame(nullptr, wxID_ANY, "view controls", wxPoint(30, 30), wxSize(1000, 600)) {}
    // wxFrame::CreateToolBar builds its toolbar through this override, so a toolbar made that way
    // is the counting subclass.
    wxToolBar* OnCreateToolBar(long style, wxWindowID tool_id, const wxString& name) override
    {
        return new counting_toolbar(this, tool_id, wxDefaultPosition, wxDefaultSize, style, name);
    }
};

// What a popup looked like when it was shown.
struct popup_t {
    std::vector<int> ids;
    std::vector<std::string> labels;
    std::vector<std::string> ticked;
    // Turns false as soon as one entry is disabled.
    bool all_enabled = true;
};

class ViewControlsTest : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        frame = new test_frame;
        // Fills parts with the menus, toolbar and style that the tests read.
        app::build_main_window(frame, nullptr, {}, 0, {}, parts);
        // The cast relies on the toolbar having been made through test_frame::OnCreateToolBar.
        toolbar = static_cast<counting_toolbar*>(parts.toolbar);
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
        // The hooks read the fixture's fields each time they are called, so a test can change
        // type, quality, resolution, fit or rendering after the controls exist.
        hooks.renderer_type = [this] { return type; };
        hooks.quality = [this] { return quality; };
        hooks.resolution = [this] { return resolution; };
        hooks.fit_viewport = [this] { return fit; };
        hooks.rendering = [this] { return rendering; };
        hooks.repaint = [this] { ++repaints; };
        // The snapshot is taken before the choice, so it shows what was ticked when the popup
        // opened.
        hooks.show_popup = [this](wxMenu& menu) { popups.push_back(read(menu)); choose_now(menu); };
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    // Tests that need on_quality, on_resolution or on_render_mode set those hooks before calling
    // this. flags and pool are fixture fields that the controls change in place.
    void make_controls() { controls = std::make_unique<app::ViewControls>(frame, parts, flags, pool, hooks); }

    // The event a click on the tool sends: from the toolbar, up to the frame.
    void press_tool(int tool)
    {
        wxCommandEvent event(wxEVT_TOOL, tool);
        event.SetEventObject(toolbar);
        // ProcessWindowEvent lets the command rise from the toolbar to its parent frame, as the
        // command from a real click does.
        toolbar->ProcessWindowEvent(event);
    }

    static popup_t read(wxMenu& menu)
    {
        popup_t p;
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            p.ids.push_back(item->GetId());
            p.labels.push_back(item->GetItemLabelText().utf8_string());
            if (item->IsChecked())
                p.ticked.push_back(item->GetItemLabelText().utf8_string());
            p.all_enabled = p.all_enabled && item->IsEnabled();
        }
        return p;
    }

    // Chooses entry `choose_index` while the popup is open, as a click on it would.
    void choose_now(wxMenu& menu)
    {
        // A negative index only shows the popup.
        if (choose_index < 0)
            return;
        // The command carries the entry's id and goes to the menu's own handlers.
        wxCommandEvent event(wxEVT_MENU, menu.FindItemByPosition(size_t(choose_index))->GetId());
        event.SetEventObject(&menu);
        menu.ProcessEvent(event);
    }

    bool tool_shows(int tool, const char* icon, const wxColour& colour)
    {
        return mwtest::shows_icon(toolbar->FindById(tool)->GetNormalBitmap(), icon, colour);
    }

    test_frame* frame = nullptr;
    counting_toolbar* toolbar = nullptr;
    app::main_window_parts_t parts;
    app::view_control_hooks_t hooks;
    std::unique_ptr<app::ViewControls> controls;
    // Bits 1, 2 and 4 are set: red, green and blue on, alpha off.
    unsigned long long flags = 7;
    // Ids handed out to popup entries, reused by each later popup.
    std::set<int> pool;

    plexo::ustring type = vp::_gi_renderer_;
    // 256 matches the Medium preset and 1920 x 1080 the FullHD one, so the first popups tick a
    // preset.
    int quality = 256;
    std::pair<int, int> resolution{1920, 1080};
    bool fit = false, rendering = true;
    int repaints = 0;
    std::vector<popup_t> popups;
    int choose_index = -1;
};

// Each press flips one bit: blue takes 7 to 3 and back to 7, alpha takes 7 to 15, green 15 to 13,
// red 13 to 12. Each of the five presses repaints once.
TEST_F(ViewControlsTest, ChannelToolsFlipTheirBitAndRepaint)
{
    make_controls();
    press_tool(id::blue_channel);
    EXPECT_EQ(flags, 3u);
    press_tool(id::blue_channel);
    EXPECT_EQ(flags, 7u);
    press_tool(id::alpha_channel);
    EXPECT_EQ(flags, 15u);
    press_tool(id::green_channel);
    EXPECT_EQ(flags, 13u);
    press_tool(id::red_channel);
    EXPECT_EQ(flags, 12u);
    EXPECT_EQ(repaints, 5);
}

TEST_F(ViewControlsTest, RedToolShowsTheChannelStateOnTheSameTool)
{
    make_controls();
    controls->update_toolbar(); // all colours on
    const wxToolBarToolBase* red = toolbar->FindById(id::red_channel);
    ASSERT_TRUE(tool_shows(id::red_channel, "RedChannel", parts.style.icon_lit_colour));

    // Counts already made, including any made by update_toolbar.
    const int before = toolbar->calls;
    press_tool(id::red_channel);
    EXPECT_EQ(toolbar->calls, before + 1); // only the red tool changed its look
    // Same tool object: the look changes in place.
    EXPECT_EQ(toolbar->FindById(id::red_channel), red);
    EXPECT_TRUE(tool_shows(id::red_channel, "RedChannel", parts.style.icon_dim_colour));

    press_tool(id::red_channel);
    EXPECT_EQ(toolbar->calls, before + 2);
    EXPECT_EQ(toolbar->FindById(id::red_channel), red);
    EXPECT_TRUE(tool_shows(id::red_channel, "RedChannel", parts.style.icon_lit_colour));

    controls->update_toolbar(); // nothing changed: no toolbar call
    EXPECT_EQ(toolbar->calls, before + 2);
}

TEST_F(ViewControlsTest, RefreshFollowsRendererAndSettings)
{
    make_controls();
    struct tcase {
        const plexo::ustring* type;
        int checked; // the radio item left checked
    };
    // The studio renderer checks the Albedo item and the dl renderer the Depth item, while the
    // render mode popup ticks nothing for those types.
    for (const tcase& c : {tcase{&vp::_albedo_renderer_, id::render_albedo}, tcase{&vp::_studio_renderer_, id::render_albedo},
                           tcase{&vp::_depth_renderer_, id::render_depth}, tcase{&vp::_dl_renderer_, id::render_depth},
                           tcase{&vp::_normal_renderer_, id::render_normal}}) {
        type = *c.type;
        controls->update_render_mode_menu();
        EXPECT_TRUE(parts.menus.render_mode->IsChecked(c.checked)) << c.type->c_str();
    }

    fit = true;
    rendering = false;
    // update_render_mode_menu also refreshes the fit and pause tools, as the checks after it show.
    controls->update_render_mode_menu();
    EXPECT_TRUE(tool_shows(id::fit_viewport, "FitViewport", parts.style.icon_lit_colour));
    EXPECT_TRUE(tool_shows(id::toggle_pause, "ResumeRendering", parts.style.icon_colour));
    rendering = true;
    // update_toolbar alone is enough for the pause tool to follow the rendering state again.
    controls->update_toolbar();
    EXPECT_TRUE(tool_shows(id::toggle_pause, "PauseRendering", parts.style.icon_colour));
}

TEST_F(ViewControlsTest, QualityPopupTicksAndReusesItsIds)
{
    std::vector<std::size_t> chosen;
    hooks.on_quality = [&](wxCommandEvent&, std::size_t i) { chosen.push_back(i); };
    make_controls();
    press_tool(id::change_quality);
    ASSERT_EQ(popups.size(), 1u);
    // Quality 256 ticks the Medium preset.
    EXPECT_EQ(popups[0].ticked, std::vector<std::string>{"Medium (256 spp)"});
    EXPECT_EQ(popups[0].labels.back(), "Custom");
    EXPECT_TRUE(popups[0].all_enabled);

    // 100 matches no preset. Index 5 is the Custom entry, which reaches on_quality as index 5
    // after the snapshot.
    quality = 100;
    choose_index = 5;
    press_tool(id::change_quality);
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1].ticked, std::vector<std::string>{"100 spp (Custom)"});
    // The second popup reuses the first popup's six ids, so the pool does not grow.
    EXPECT_EQ(popups[1].ids, popups[0].ids);
    EXPECT_EQ(pool.size(), 6u);
    EXPECT_EQ(chosen, std::vector<std::size_t>{5});
}

TEST_F(ViewControlsTest, ResolutionAndRenderModePopups)
{
    const app::resolution_t* chosen = nullptr;
    std::vector<int> modes;
    hooks.on_resolution = [&](wxCommandEvent&, const app::resolution_t* r) { chosen = r; };
    hooks.on_render_mode = [&](wxCommandEvent& e) { modes.push_back(e.GetId()); };
    make_controls();

    // 1000 x 600 matches no preset, so the custom line is ticked; index 1 hands over the table's
    // second record by address.
    resolution = {1000, 600};
    choose_index = 1;
    press_tool(id::change_resolution);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].ticked, std::vector<std::string>{"1000 x 600 (Custom)"});
    EXPECT_EQ(chosen, &app::render_resolutions[1]);

    // The studio type ticks no popup entry, yet choosing index 3 still sends the Depth command id.
    type = vp::_studio_renderer_;
    choose_index = 3;
    press_tool(id::change_render_mode);
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_TRUE(popups[1].ticked.empty());
    EXPECT_EQ(popups[1].labels, (std::vector<std::string>{"Global Illumination", "Albedo", "Normal", "Depth"}));
    EXPECT_EQ(modes, std::vector<int>{id::render_depth});

    type = vp::_albedo_renderer_;
    // Only shows the popup; with the albedo type, its entry is ticked.
    choose_index = -1;
    press_tool(id::change_render_mode);
    EXPECT_EQ(popups[2].ticked, std::vector<std::string>{"Albedo"});
}

// Without the on_quality, on_resolution or on_render_mode hooks, each popup shows at least one
// disabled entry but still lists its entries.
TEST_F(ViewControlsTest, EntriesWithoutAnApplyStepAreDisabled)
{
    make_controls();
    press_tool(id::change_quality);
    press_tool(id::change_resolution);
    press_tool(id::change_render_mode);
    ASSERT_EQ(popups.size(), 3u);
    for (const popup_t& p : popups) {
        EXPECT_FALSE(p.all_enabled);
        EXPECT_FALSE(p.labels.empty());
    }
}

// set_message_box_handler returns the handler it replaces, which is put back right after the About
// command runs.
TEST_F(ViewControlsTest, AboutCommandShowsTheBox)
{
    make_controls();
    wxString caption;
    auto previous = app::set_message_box_handler([&](const wxString&, const wxString& c, long) {
        caption = c;
        return wxOK;
    });
    wxCommandEvent event(wxEVT_MENU, wxID_ABOUT);
    // wxID_ABOUT sent to the frame reaches the controls' handler, which shows the box through the
    // stub.
    frame->ProcessWindowEvent(event);
    app::set_message_box_handler(previous);
    EXPECT_TRUE(caption.EndsWith("4.13.0")) << caption;
}

TEST_F(ViewControlsTest, PendingCommandsAreDisabledInMenuAndToolbar)
{
    // Works on parts alone, without ViewControls. Each id is disabled in the menu bar and, where
    // it has a tool, in the toolbar; wxID_NEW is checked only in the menu.
    app::disable_commands(parts, {id::import_model, wxID_NEW, id::fit_viewport});
    EXPECT_FALSE(parts.menus.bar->IsEnabled(id::import_model));
    EXPECT_FALSE(parts.toolbar->GetToolEnabled(id::import_model));
    EXPECT_FALSE(parts.menus.bar->IsEnabled(wxID_NEW));
    EXPECT_FALSE(parts.toolbar->GetToolEnabled(id::fit_viewport));
    // Commands not in the list stay enabled.
    EXPECT_TRUE(parts.menus.bar->IsEnabled(id::reimport_model));
    EXPECT_TRUE(parts.toolbar->GetToolEnabled(id::red_channel));
}

} // namespace
