/*
 * Checks the selection popup from three sides: the menu built from a list of pick groups, the
 * answer read back from the id the user chose, and the display step. The display step goes through
 * a replaceable handler, so a test can answer without a real popup. Every id comes from ids_for,
 * so building and answering share one id table, and group ids line up with the groups by index.
 */
#include "app/ui/selection_popup.h"

#include "support/wx_test.h"

#include "scenix/path.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>
#include <vector>

namespace {

// NewControlId hands out an id not yet in use in the process, so ids from separate calls never
// collide; the check that an id of another menu answers none relies on that.
app::selection_popup_ids_t ids_for(std::size_t groups)
{
    app::selection_popup_ids_t ids;
    ids.asset = wxWindow::NewControlId();
    ids.same_material = wxWindow::NewControlId();
    for (std::size_t i = 0; i < groups; ++i)
        ids.groups.push_back(wxWindow::NewControlId());
    return ids;
}

scenix::path_t path_of(std::initializer_list<const char*> names)
{
    scenix::path_t p;
    for (const char* n : names)
        p.emplace_back(n);
    return p;
}

// The third group has no name, and the menu is expected to label it with the last element of its
// path, "pane". The ampersand checks that a literal & survives, since GetItemLabelText strips
// mnemonic markers.
const std::vector<app::pick_group_t> three = {
    {"House", path_of({"a"})}, {"Doors & Windows", path_of({"a", "b"})}, {"", path_of({"a", "b", "pane"})}};

TEST(SelectionPopup, EntriesSubmenusAndHelpTexts)
{
    const auto ids = ids_for(3);
    const auto menu = app::build_selection_popup(three, ids);
    const auto items = menu->GetMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->GetId(), ids.asset);
    EXPECT_EQ(items[0]->GetItemLabelText(), "Asset");

    EXPECT_EQ(items[1]->GetItemLabelText(), "All by");
    EXPECT_EQ(items[1]->GetHelp(), "All objects having the same material as the selected object");
    ASSERT_TRUE(items[1]->GetSubMenu());
    const auto by = items[1]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(by.size(), 1u);
    EXPECT_EQ(by[0]->GetItemLabelText(), "Same Material");
    EXPECT_EQ(by[0]->GetId(), ids.same_material);

    EXPECT_EQ(items[2]->GetItemLabelText(), "Group");
    EXPECT_EQ(items[2]->GetHelp(), "Select all objects in the group");
    ASSERT_TRUE(items[2]->GetSubMenu());
    const auto groups = items[2]->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(groups.size(), 3u);
    const char* const labels[] = {"House", "Doors & Windows", "pane"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(groups[i]->GetItemLabelText().utf8_string(), labels[i]) << "outermost first; an ampersand shown as it is";
        EXPECT_EQ(groups[i]->GetId(), ids.groups[i]);
    }
}

TEST(SelectionPopup, ChosenIdsMapToAnswers)
{
    const auto ids = ids_for(3);
    using k = app::pick_answer_t;
    EXPECT_EQ(app::selection_popup_answer(wxID_NONE, ids).kind, k::none);
    EXPECT_EQ(app::selection_popup_answer(ids.asset, ids).kind, k::asset);
    EXPECT_EQ(app::selection_popup_answer(ids.same_material, ids).kind, k::same_material);
    // Group ids answer by position: the second id gives group_index 1.
    const auto second = app::selection_popup_answer(ids.groups[1], ids);
    EXPECT_EQ(second.kind, k::group);
    EXPECT_EQ(second.group_index, 1u);
    EXPECT_EQ(app::selection_popup_answer(wxWindow::NewControlId(), ids).kind, k::none) << "an id of another menu";
}

TEST(SelectionPopup, ShowingGoesThroughTheHandler)
{
    wxFrame* frame = wxtest::make_frame();
    const auto ids = ids_for(3);
    const auto menu = app::build_selection_popup(three, ids);
    wxPoint seen_at;
    // The handler stands in for the on-screen popup and picks the third group. previous holds the
    // handler it replaced, so it can be put back before the test ends and later tests keep their
    // own handler.
    auto previous = app::set_popup_menu_handler([&](wxWindow& window, wxMenu& shown, const wxPoint& at) {
        EXPECT_EQ(&window, frame);
        EXPECT_EQ(&shown, menu.get());
        seen_at = at;
        return ids.groups[2];
    });
    EXPECT_EQ(app::show_popup_menu(*frame, *menu, wxPoint(12, 34)), ids.groups[2]);
    EXPECT_EQ(seen_at, wxPoint(12, 34));
    app::set_popup_menu_handler(previous);
    wxtest::destroy_now(frame);
}

} // namespace
