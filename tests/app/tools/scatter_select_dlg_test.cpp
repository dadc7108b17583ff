// The scatter's asset picker: an asset page of both libraries above OK and Cancel; OK or
// a double-click needs a chosen asset, and the caller gets and sets the category.

#include "app/tools/scatter_select_dlg.h"

#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/resource_folders.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library_page.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/library/library_test_support.h"

#include "support/test_app_folders.h"
#include "support/recorded_message_boxes.h"
#include "support/wx_test.h"

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace key = app::path_key;

// Found through the build directory macro, so the tests use the resources from the build tree.
const fs::path built_resources = fs::path(LUMIVEX_BIN_DIR) / ".." / "res";

class ScatterSelect : public testing::Test {
protected:
    // Sets up app folders in a temporary folder and uses the built resources, also as the current
    // directory, which TearDown restores. Each library gets one dummy asset, and message boxes are
    // recorded instead of shown.
    void SetUp() override
    {
        cwd = fs::current_path();
        ASSERT_TRUE(test_support::init_folders_in(manager, t.path()));
        app::set_resource_folders({wxString::FromUTF8(built_resources.string())});
        fs::current_path(built_resources);
        library_test::write_bytes(std_assets() / "Chair.lxa", "x");
        library_test::write_bytes(usr_assets() / "Lamp.lxa", "x");
        previous = test_support::record_message_boxes(boxes);
        parent = wxtest::make_frame(wxSize(300, 200));
    }
    void TearDown() override
    {
        wxtest::destroy_now(parent);
        app::set_message_box_handler(previous);
        fs::current_path(cwd);
    }

    fs::path std_assets() const { return fs::path(manager.get_path(key::std_lib).string()) / "Assets"; }
    fs::path usr_assets() const { return fs::path(manager.get_path(key::usr_lib).string()) / "Assets"; }

    // Made without being shown; each test shows it modally or uses it directly. It is centred so
    // the grid is on screen for the simulated mouse.
    std::unique_ptr<app::ScatterSelectDlg> make_picker()
    {
        auto picker = std::make_unique<app::ScatterSelectDlg>(parent, &manager, "Select Asset", wxDefaultPosition, wxSize(300, 600),
                                                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        picker->Centre(wxBOTH);
        return picker;
    }

    // A real double-click at a point of the grid, in its client coordinates.
    static void double_click(app::ThumbnailCtrl* grid, const wxPoint& client)
    {
        // Pumps after the move and after the double-click, so each mouse event is handled before
        // the next step.
        wxUIActionSimulator mouse;
        mouse.MouseMove(grid->ClientToScreen(client));
        wxtest::pump(100);
        mouse.MouseDblClick();
        wxtest::pump(200);
    }

    library_test::temp_folder_t t;
    fs::path cwd;
    app::app_manager_t manager{nullptr};
    wxFrame* parent = nullptr;
    app::message_box_handler_t previous;
    std::vector<std::pair<wxString, wxString>> boxes;
};

TEST_F(ScatterSelect, DoubleClickingAnItemEndsWithOkAndItsFile)
{
    auto picker = make_picker();
    // The standard Assets category holds only Chair.lxa.
    picker->select_category(bfs::path(std_assets().string()));
    int answer = -1;
    std::wstring chosen;
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        auto* grid = static_cast<app::ScatterSelectDlg&>(dialog).get_page()->get_thumbnail_ctrl();
        ASSERT_EQ(grid->GetCount(), 1);
        wxRect cell;
        ASSERT_TRUE(grid->GetItemRect(0, cell, false));
        // Double-clicking an item ends the dialog with OK; the Cancel below runs only if it stayed
        // open.
        double_click(grid, cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    answer = picker->ShowModal();
    // The chosen path is read after the modal loop has returned.
    chosen = picker->get_selected_path();
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(fs::path(chosen), std_assets() / "Chair.lxa");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScatterSelect, OkWithoutAnAssetSaysSoAndStaysOpen)
{
    auto picker = make_picker();
    picker->select_category(bfs::path(std_assets().string()));
    bool stayed_open = false;
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        auto* grid = static_cast<app::ScatterSelectDlg&>(dialog).get_page()->get_thumbnail_ctrl();
        // Empty grid space: the second column beside the only item.
        wxRect cell;
        ASSERT_TRUE(grid->GetItemRect(0, cell, false));
        // Half a cell right of the only item, in the second column, where no item is hit.
        const wxPoint beside(cell.GetRight() + cell.width / 2, cell.y + cell.height / 2);
        // Confirms the point is inside the grid, so the double-click lands on empty space and not
        // on another window.
        ASSERT_LT(beside.x, grid->GetClientSize().x);
        double_click(grid, beside);
        EXPECT_EQ(boxes.size(), 1u) << "the double-click on empty space";
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        // OK with no asset chosen shows the error box and keeps the dialog open.
        dialog.FindWindow(wxID_OK)->ProcessWindowEvent(ok);
        wxtest::pump();
        stayed_open = dialog.IsModal();
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(picker->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(stayed_open);
    // One box comes from the double-click on empty space and one from OK.
    ASSERT_EQ(boxes.size(), 2u) << "the double-click and the OK button";
    for (const auto& [message, caption] : boxes) {
        EXPECT_EQ(message, "Please select an asset.");
        EXPECT_EQ(caption, "Error");
    }
}

TEST_F(ScatterSelect, TheCategoryCanBeReadAndSetAndAnUnknownOneGivesTheFirst)
{
    auto picker = make_picker();
    picker->select_category(bfs::path(usr_assets().string()));
    EXPECT_EQ(fs::path(picker->get_category().string()), usr_assets());
    ASSERT_EQ(picker->get_page()->get_thumbnail_ctrl()->GetCount(), 1);
    // The user Assets category lists only Lamp.lxa.
    EXPECT_EQ(fs::path(static_cast<app::ImageThumbnailItem*>(picker->get_page()->get_thumbnail_ctrl()->GetItem(0))->file_name().utf8_string()),
              usr_assets() / "Lamp.lxa");
    // A category that does not exist falls back to the first category, and no asset is selected.
    picker->select_category(bfs::path((t / "nowhere").string()));
    EXPECT_FALSE(picker->get_category().empty()) << "the first category";
    EXPECT_TRUE(picker->get_selected_path().empty());
}

} // namespace
