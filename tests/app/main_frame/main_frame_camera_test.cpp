// The main window's click selection, camera operations and Edit-menu edits on the real
// MainFrame.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/core/recent_files.h"
#include "app/core/scene_graph_test_support.h"
#include "app/main_frame/selection_popup.h"
#include "main_frame_test_support.h"

#include "render_api/hit.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>
#include <vector>

namespace {

using namespace graph_test;
using set_t = scenix::path_node_set_t;

class MainFrameSelection : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        manager.scene_graph = graph;
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(800, 600), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        outer = add_asset(graph, path({"Outer"}));
        inner = add_asset(graph, path({"Outer", "Inner"}));
        box = add_box(graph, path({"Outer", "Inner", "Box"}));
        previous = app::set_popup_menu_handler([this](wxWindow& window, wxMenu& menu, const wxPoint& at) {
            ++asked;
            shown_over = &window;
            shown_at = at;
            group_entries.clear();
            const wxMenuItem* groups = menu.GetMenuItems().back();
            for (const wxMenuItem* item : groups->GetSubMenu()->GetMenuItems())
                group_entries.push_back({item->GetItemLabelText().utf8_string(), item->GetId()});
            return choose ? choose(menu) : wxID_NONE;
        });
    }
    void TearDown() override
    {
        app::set_popup_menu_handler(previous);
        wxtest::destroy_now(frame);
    }

    set_t click(bool shift, bool alt, const scenix::path_node_ptr& picked, float t = 5.f)
    {
        wxMouseEvent event(wxEVT_LEFT_UP);
        event.SetPosition(wxPoint(30, 40));
        event.SetShiftDown(shift);
        event.SetAltDown(alt);
        vorta::hit_t hit;
        hit.t = t;
        hit.node = picked;
        set_t selected;
        frame->show_selection_menu(event, hit, selected);
        return selected;
    }

    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    scenix::path_node_ptr outer, inner, box;
    app::popup_menu_handler_t previous;
    std::function<int(wxMenu&)> choose;
    int asked = 0;
    wxWindow* shown_over = nullptr;
    wxPoint shown_at;
    std::vector<std::pair<std::string, int>> group_entries;
};

TEST_F(MainFrameSelection, PlainAndAltClicksNeedNoMenu)
{
    EXPECT_EQ(click(false, false, box), set_t{box});
    EXPECT_EQ(click(false, true, box), (set_t{inner, box}));
    EXPECT_TRUE(click(false, false, box, std::numeric_limits<float>::infinity()).empty()) << "a miss selects nothing";
    EXPECT_TRUE(click(false, false, nullptr).empty()) << "the environment has no path node";
    EXPECT_EQ(asked, 0);
}

TEST_F(MainFrameSelection, ShiftAsksOverTheViewportAndTakesTheChosenGroup)
{
    choose = [this](wxMenu&) { return group_entries.at(1).second; };
    EXPECT_EQ(click(true, false, box), (set_t{inner, box}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown_over, frame->canvas);
    EXPECT_EQ(shown_at, wxPoint(30, 40));
    ASSERT_EQ(group_entries.size(), 3u);
    EXPECT_EQ(group_entries[0].first, "Outer");
    EXPECT_EQ(group_entries[1].first, "Inner");
    EXPECT_EQ(group_entries[2].first, "Box");

    // The group entries' ids come from the window's pool and are used again next time.
    const auto first_ids = group_entries;
    choose = {};
    EXPECT_TRUE(click(true, false, box).empty()) << "closed without a choice";
    EXPECT_EQ(group_entries, first_ids);
    EXPECT_EQ(frame->popup_ids.size(), 3u);
}

} // namespace
