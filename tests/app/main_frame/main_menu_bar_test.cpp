/*
 * Checks the menu bar that build_main_menu_bar returns, attached to a plain frame, against a
 * hand-written table of menus and entries. The fixture builds the bar afresh for each test and
 * destroys the frame afterwards. expected_menus lists every menu in order with its entries, and
 * expect_item compares one real wxMenuItem with one table row. Further tests look at the
 * render-mode radio group, the empty Open Recent submenu and the tail of the Help menu. The last
 * test checks that the command ids are distinct and lie outside the toolkit's stock range.
 */
#include "app/main_frame/main_menu_bar.h"

#include "app/ui/command_ids.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace id = app::command_id;

// One menu entry as the user meets it: the label before the tab (mnemonic included),
// the accelerator's modifiers and key (0 for none), the help text and the id.
struct item_t {
    const char* label; // nullptr: separator; "" with a stock id: the stock label
    // Holds wxACCEL_ modifier bits and is compared only when key is nonzero. The stock rows write
    // -1 here, but expect_item returns before it reaches their accelerators.
    int flags;
    int key;
    const char* help;
    // An id of -1 marks a submenu entry whose id the builder picks, so expect_item skips the id
    // check. kind defaults to normal, so only separator and radio rows need to name it.
    int id;
    wxItemKind kind = wxITEM_NORMAL;
};
// Shared separator row. Its separator kind makes expect_item stop after the kind check, so its id
// and help are never compared.
const item_t sep{nullptr, 0, 0, "", wxID_SEPARATOR, wxITEM_SEPARATOR};
// Short names keep the rows readable. Combined flags such as ctrl | shift must equal GetFlags
// exactly.
constexpr int ctrl = wxACCEL_CTRL, shift = wxACCEL_SHIFT;

// One top-level menu: the bar label with its mnemonic, and the entries in display order.
// Separators are included because entries are compared position by position.
struct menu_t {
    const char* title;
    std::vector<item_t> items;
};

// What the user sees, written out independently of the builder's table.
std::vector<menu_t> expected_menus()
{
    // Order matters here. Menus are matched by index to the bar and items by position within each
    // menu, so an entry added to the builder must be added here at the same place. The -1 entries
    // are the Open Recent and Render Mode submenus, which are checked in their own tests.
    return {
        {"&File",
         {{"&New", ctrl, 'N', "New Project", wxID_NEW},
          {"&Open", ctrl, 'O', "Open Project", wxID_OPEN},
          {"Open Recent", 0, 0, "", -1},
          {"&Save", ctrl, 'S', "Save Project", wxID_SAVE},
          {"&Save As...", 0, 0, "Save Project As", wxID_SAVEAS},
          sep,
          {"&Import Model", ctrl, 'I', "Import Model", id::import_model},
          {"&Reimport Model", ctrl, 'R', "Reimport Model", id::reimport_model},
          sep,
          {"Save Image", 0, 0, "Save the rendered image", id::save_image},
          sep,
          {"", -1, 0, nullptr, wxID_EXIT}}},
        {"&Edit",
         {{"&Undo", ctrl, 'Z', "Undo", wxID_UNDO},
          {"&Redo", ctrl, 'Y', "Redo", wxID_REDO},
          sep,
          {"Delete", 0, WXK_DELETE, "Delete the selected assets from the scene", id::delete_selection},
          sep,
          {"Group", ctrl, 'G', "Arrange selected assets into one group", id::group},
          {"Ungroup", ctrl, 'U', "Explode a group of assets into separate assets", id::ungroup},
          sep,
          {"&Hide", ctrl, 'H', "Hide", id::hide},
          {"&Unhide All", ctrl | shift, 'H', "Unhide All", id::unhide_all}}},
        {"&View",
         {{"Render Mode", 0, 0, "", -1},
          sep,
          {"&Zoom Extents", ctrl, 'E', "Zoom Extents", id::zoom_extents},
          {"&Zoom Extents Selected", ctrl | shift, 'E', "Zoom Extents Selected", id::zoom_extents_selected}}},
        {"&Tools",
         {{"&Selection Manager", 0, 0, "Show Selection Manager", id::selection_manager},
          {"&Outliner", 0, 0, "Show Outliner", id::outliner},
          {"Scatter Assets", 0, 0, "Show Scatter Assets Dialog", id::scatter_assets},
          {"Create Hair Patch", 0, 0, "Show Create Hair Patch Dialog", id::create_hair_patch},
          sep,
          {"Save Selected Materials", 0, 0, "Save the selected materials to User Library", id::save_materials},
          {"Save Selected Assets", 0, 0, "Save the selected assets to the User Library", id::save_assets},
          sep,
          {"Import Materials from Images", 0, 0, "Add materials from images to the User Library",
           id::import_materials_from_images},
          {"Import Materials from IES", 0, 0, "Add materials from IES profiles to the User Library",
           id::import_materials_from_ies},
          {"Import Environments", 0, 0, "Add environments from HDRI images to the User Library",
           id::import_environments},
          {"Import Backgrounds", 0, 0, "Add backgrounds from images to the User Library", id::import_backgrounds},
          sep,
          {"Render Animation", 0, 0, "Render an animated sequence", id::render_animation}}},
        {"Downloads",
         {{"Update Standard Library", 0, 0, "Check for Standard Library updates", id::update_std_lib},
          {"Download Settings", 0, 0, "Set where new releases and library packages are looked for", id::download_settings}}},
        {"&Help",
         {{"Getting Started", 0, 0, "Show help to get started", id::getting_started},
          {"Online Help", 0, 0, "Show online help", id::online_help},
          {"Discussion Forum", 0, 0, "Show discussion forum", id::discussion_forum},
          {"Assistant Settings", 0, 0, "Set the assistant service's address and key", id::assistant_settings},
          sep,
          {"", -1, 0, nullptr, wxID_ABOUT}}},
    };
}

// Each test gets a fresh top-level frame that owns the bar through SetMenuBar, so destroying the
// frame in TearDown also destroys the menus.
class MainMenuBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "menus");
        // Holds the bar plus pointers to the submenus the tests look into. These pointers are only
        // usable while frame lives.
        menus = app::build_main_menu_bar();
        frame->SetMenuBar(menus.bar);
    }
    void TearDown() override { wxtest::destroy_now(frame); }

    static std::string text(const wxString& s) { return s.utf8_string(); }

    wxFrame* frame = nullptr;
    app::main_menus_t menus;
};

// Compares one live item with one table row, stopping early for separators and stock rows.
// SCOPED_TRACE tags every failure with the menu and position, for example "&Edit #3".
void expect_item(const wxMenuItem* item, const item_t& want, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), want.kind);
    if (want.kind == wxITEM_SEPARATOR)
        return;
    if (want.id != -1) {
        EXPECT_EQ(item->GetId(), want.id);
    }
    EXPECT_TRUE(item->IsEnabled());
    // Separators returned above, so label is non-null here; an empty label marks a stock row.
    if (*want.label == '\0') {
        // A stock item: the toolkit's own label and help, never empty.
        EXPECT_FALSE(item->GetItemLabelText().empty());
        EXPECT_FALSE(item->GetHelp().empty());
        return;
    }
    // GetItemLabel gives "&New\tCtrl+N". BeforeFirst('\t') keeps "&New" with its mnemonic, and the
    // accelerator is checked separately through GetAccel.
    EXPECT_EQ(item->GetItemLabel().BeforeFirst('\t').utf8_string(), want.label);
    EXPECT_EQ(item->GetHelp().utf8_string(), want.help);
    // GetAccel returns a newly allocated entry that the caller must delete, hence the unique_ptr.
    // Null means the label carries no accelerator.
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (want.key == 0) {
        EXPECT_EQ(accel, nullptr);
    } else {
        ASSERT_NE(accel, nullptr);
        // Flags must match exactly: Ctrl+Shift+H expects ctrl | shift, and plain Delete expects 0.
        EXPECT_EQ(accel->GetFlags(), want.flags);
        EXPECT_EQ(accel->GetKeyCode(), want.key);
    }
}

TEST_F(MainMenuBarTest, MenusItemsHelpIdsAndAccelerators)
{
    const std::vector<menu_t> want = expected_menus();
    // The counts are asserted first so the index loops below never step past either side.
    ASSERT_EQ(menus.bar->GetMenuCount(), want.size());
    for (std::size_t m = 0; m < want.size(); ++m) {
        EXPECT_EQ(menus.bar->GetMenuLabel(m).utf8_string(), want[m].title);
        const wxMenuItemList& items = menus.bar->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), want[m].items.size()) << want[m].title;
        std::size_t i = 0;
        // wxMenuItemList is a linked list, so the position counter i is kept by hand alongside the
        // loop.
        for (const wxMenuItem* item : items) {
            expect_item(item, want[m].items[i], std::string(want[m].title) + " #" + std::to_string(i));
            ++i;
        }
    }
}

TEST_F(MainMenuBarTest, RenderModeIsOneRadioGroupWithTheFirstChecked)
{
    ASSERT_NE(menus.render_mode, nullptr);
    // The View menu is at index 2 and Render Mode is its first entry, as in expected_menus.
    const wxMenuItem* sub = menus.bar->GetMenu(2)->FindItemByPosition(0);
    ASSERT_EQ(sub->GetSubMenu(), menus.render_mode);
    // render_studio and render_direct are valid ids too, but the count check below requires the
    // submenu to hold exactly these four.
    const std::vector<item_t> want = {
        {"&Global Illumination", ctrl, '1', "Set Global Illumination render mode", id::render_gi, wxITEM_RADIO},
        {"&Albedo", ctrl, '2', "Set Albedo render mode", id::render_albedo, wxITEM_RADIO},
        {"&Normal", ctrl, '3', "Set Normal render mode", id::render_normal, wxITEM_RADIO},
        {"&Depth", ctrl, '4', "Set Depth render mode", id::render_depth, wxITEM_RADIO},
    };
    ASSERT_EQ(menus.render_mode->GetMenuItemCount(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        expect_item(menus.render_mode->FindItemByPosition(i), want[i], "render mode #" + std::to_string(i));
    // The first radio item of the group starts checked.
    EXPECT_TRUE(menus.render_mode->IsChecked(id::render_gi));
    // One group: checking another item unchecks the first.
    menus.render_mode->Check(id::render_depth, true);
    EXPECT_FALSE(menus.render_mode->IsChecked(id::render_gi));
    EXPECT_TRUE(menus.render_mode->IsChecked(id::render_depth));
}

TEST_F(MainMenuBarTest, OpenRecentIsAnEmptySubmenuForTheFileHistory)
{
    ASSERT_NE(menus.recent_files, nullptr);
    // Position 2 of File is Open Recent, after New and Open.
    EXPECT_EQ(menus.bar->GetMenu(0)->FindItemByPosition(2)->GetSubMenu(), menus.recent_files);
    // The submenu is built with no items at all, not even a placeholder.
    EXPECT_EQ(menus.recent_files->GetMenuItemCount(), 0u);
}

TEST_F(MainMenuBarTest, HelpEndsWithOneSeparatorAndAbout)
{
    // Help is the sixth menu, so its index is 5.
    const wxMenu* help = menus.bar->GetMenu(5);
    const std::size_t n = help->GetMenuItemCount();
    // At least three items make n - 3 a valid position. Requiring a non-separator there means
    // exactly one separator stands before About, not two in a row.
    ASSERT_GE(n, 3u);
    EXPECT_EQ(help->FindItemByPosition(n - 1)->GetId(), wxID_ABOUT);
    EXPECT_TRUE(help->FindItemByPosition(n - 2)->IsSeparator());
    EXPECT_FALSE(help->FindItemByPosition(n - 3)->IsSeparator());
}

// Every own command id is distinct and none collides with a stock id.
TEST(MainFrameIds, OwnIdsAreDistinctAndOutsideTheStockRange)
{
    // Listed by hand, including ids that no menu here uses, such as render_studio, toggle_pause
    // and the channel ids.
    const std::vector<int> ids = {
        id::import_model, id::reimport_model, id::save_image, id::delete_selection, id::group, id::ungroup,
        id::hide, id::unhide_all, id::zoom_extents, id::zoom_extents_selected, id::render_gi,
        id::render_studio, id::render_albedo, id::render_normal, id::render_direct, id::render_depth,
        id::selection_manager, id::outliner, id::scatter_assets, id::create_hair_patch, id::save_materials,
        id::save_assets, id::import_materials_from_images, id::import_materials_from_ies,
        id::import_environments, id::import_backgrounds, id::render_animation, id::update_std_lib, id::download_settings,
        id::getting_started, id::online_help, id::discussion_forum, id::assistant_settings, id::create_materials,
        id::import_materials, id::make_asset_package, id::export_scene, id::toggle_pause, id::fit_viewport,
        id::change_render_mode, id::change_resolution, id::change_quality, id::red_channel,
        id::green_channel, id::blue_channel, id::alpha_channel};
    // A set drops duplicates, so a smaller size than the vector's means two names share one value.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size());
    for (int v : ids)
        EXPECT_TRUE(v < wxID_LOWEST || v > wxID_HIGHEST) << v;
    // Vector equality also compares order, so key_filter_command_ids must return exactly these
    // five ids in this order.
    const std::vector<int> keys = app::key_filter_command_ids();
    EXPECT_EQ(keys, (std::vector<int>{id::create_materials, id::import_materials, id::make_asset_package,
                                      id::export_scene, id::render_direct}));
}

} // namespace
