// Save Selected Materials, Save Selected Assets and Create Materials on the real main
// window, with the build's render device and a library window.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/scene_graph_test_support.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/library/mat_create_dlg.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/ui/command_ids.h"
#include "app/ui/folder_chooser.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "scenix/asset_manager.h"
#include "scenix/params.h"

#include "support/test_app_folders.h"
#include "support/recorded_message_boxes.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <boost/filesystem.hpp>

#include <deque>

namespace {

namespace fs = boost::filesystem;
namespace key = app::path_key;
namespace sp = scenix::params;
using scenix::math::vec3f;

// The fixture uses a temp folder tree with the build's resources and render device and 32-pixel
// one-pass previews. It shows a library window, records message boxes, and answers folder dialogs
// from `folders`. The scene gets a sphere with a "Gold" material and a "Chair" asset.
class MainFrameMaterials : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_materials_%%%%-%%%%");
        const fs::path res = fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        ASSERT_TRUE(test_support::init_folders_in(manager, folder.string()));
        // Icons and cursors are found from the working folder.
        fs::current_path(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        manager.folders.base_folders = {res};
        manager.history = std::make_shared<app::recent_files_t>();
        manager.preview_width = manager.preview_height = 32;
        manager.preview_passes = 1;
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        manager.new_scene();
        manager.asset_manager = scenix::create_asset_manager(nullptr, {res.native()}, {}, {});
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(900, 650)));
        library = new app::Library(frame, &manager, "Library", wxPoint(940, 20), wxSize(320, 600), wxDEFAULT_FRAME_STYLE);
        manager.library = library;
        library->Show();
        library->refresh_pages();
        previous_boxes = test_support::record_message_boxes(boxes);
        mwtest::answer_folders_from(folders, requests);
        const auto& graph = manager.scene_graph;
        // The material name "Gold" is what names the saved file Gold.lxm.
        sphere = graph_test::add(graph, scenix::create_geometry_instance_path_node(
                                            graph, {plexo::ustring("Ball")}, scenix::create_sphere(graph->make_params({})),
                                            {{sp::_name_, std::string("Ball")}},
                                            {{sp::_name_, std::string("Gold")},
                                             {sp::_type_, sp::_principled_},
                                             {sp::_front_, plexo::any_map{{sp::_basecolor_, vec3f(1.0f, 0.8f, 0.2f)}}}}));
        chair = graph_test::add_asset(graph, {plexo::ustring("Chair")});
    }
    void TearDown() override
    {
        app::set_folder_chooser({});
        app::set_message_box_handler(std::move(previous_boxes));
        // The library's thumbnail scans post their result back to it: let them land first.
        ASSERT_TRUE(wxtest::wait_until([&] { return wxTheApp && !wxTheApp->HasPendingEvents(); }, 10000));
        wxtest::pump(300);
        wxtest::destroy_now(library);
        manager.library = nullptr;
        wxtest::destroy_now(frame);
        wxtest::pump(50);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }

    void send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    // "mat" selects the materials key and any other text the assets key, each joined under the
    // User Library.
    fs::path user(const char* kind) const { return manager.get_path(key::usr_lib) / manager.get_path(kind == std::string("mat") ? key::mat : key::ast); }

    fs::path folder;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Library* library = nullptr;
    scenix::path_node_ptr sphere, chair;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::vector<app::folder_request_t> requests;
    std::deque<fs::path> folders;
    app::message_box_handler_t previous_boxes;
};

TEST_F(MainFrameMaterials, EmptySelectionsAndDestinationsOutsideTheUserLibraryAreRefused)
{
    // With an empty selection, both commands refuse with an error before any folder dialog opens.
    manager.set_selection({});
    send(app::command_id::save_materials);
    send(app::command_id::save_assets);
    ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? wxString() : boxes[0].first);
    EXPECT_EQ(boxes[0], std::make_pair(wxString("No material selected. Please select at least one material."), wxString("Error")));
    EXPECT_EQ(boxes[1], std::make_pair(wxString("No asset selected. You can select assets by Alt + Left Mouse Click in the Viewport or "
                                                "by Left Mouse Click in the Outliner."),
                                       wxString("Error")));
    EXPECT_TRUE(requests.empty()) << "no folder dialog";

    boxes.clear();
    manager.set_selection({sphere, chair});
    // The first answer goes to save_materials and the second to save_assets.
    folders = {folder / "elsewhere", user("mat")};
    send(app::command_id::save_materials); // outside
    send(app::command_id::save_assets);    // the Materials folder is not inside Assets
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].message, "Select the destination folder in the User Library folder");
    // Each command proposes its own library folder as the default.
    EXPECT_EQ(requests[0].default_folder, wxString(user("mat").string()));
    EXPECT_EQ(requests[1].default_folder, wxString(user("ast").string()));
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes)
        EXPECT_EQ(box, std::make_pair(wxString("The destination must be inside the User Library"), wxString("Error")));
    // Neither refused save writes anything into the Materials folder.
    EXPECT_TRUE(fs::is_empty(user("mat")));
}

TEST_F(MainFrameMaterials, TheAssetsFolderAndItsSubfoldersAreAccepted)
{
    manager.set_selection({chair});
    fs::create_directories(user("ast") / "Chairs");
    // Both the Assets root and a subfolder are accepted. Library page 3 then shows whichever
    // folder was chosen.
    for (const fs::path& destination : {user("ast"), user("ast") / "Chairs"}) {
        folders = {destination};
        wxString title;
        // The answerer only records the title of the next modal dialog, waiting up to 30000 ms for
        // it.
        wxtest::answer_next_modal([&](wxDialog& shown) { title = shown.GetTitle(); }, 30000);
        send(app::command_id::save_assets);
        EXPECT_EQ(title, "Saving Assets...") << destination;
        for (const auto& box : boxes)
            EXPECT_NE(box.first, "The destination must be inside the User Library") << destination;
        EXPECT_EQ(library->current_page(), library->page(3));
        EXPECT_EQ(library->page(3)->get_category(), destination);
    }
}

TEST_F(MainFrameMaterials, SavingTheSelectedSphereShowsItsMaterialInTheLibrary)
{
    // The renderer is paused at the start, and the save must leave it paused.
    ASSERT_TRUE(manager.renderer->is_paused());
    manager.set_selection({sphere});
    const fs::path saved = user("mat") / "Saved";
    fs::create_directories(saved);
    folders = {saved};
    wxString title;
    wxtest::answer_next_modal([&](wxDialog& shown) { title = shown.GetTitle(); }, 30000);

    send(app::command_id::save_materials);

    EXPECT_EQ(title, "Creating materials...");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(saved / "Gold.lxm"));
    EXPECT_TRUE(manager.renderer->is_paused()) << "a renderer paused before stays paused";
    app::LibraryPage* page = library->page(0);
    EXPECT_EQ(library->current_page(), page);
    EXPECT_EQ(page->get_category(), saved);

    // The thumbnail update runs behind its own dialog and refreshes the page: the grid then
    // shows the material's stored preview, not the empty cell.
    auto* grid = page->get_thumbnail_ctrl();
    // The check paints the grid into a 24-bit bitmap and compares the colour at the image's centre
    // with one pixel inside the cell's corner. A difference means a picture was drawn. It returns
    // false until exactly one item exists and both rectangles are known.
    const auto painted_thumbnail = [&] {
        if (grid->GetCount() != 1)
            return false;
        wxRect image, cell;
        if (!grid->GetItemRectImage(0, image, true) || !grid->GetItemRect(0, cell, true))
            return false;
        wxBitmap target(grid->GetClientSize(), 24);
        {
            wxMemoryDC dc(target);
            grid->PaintContent(dc, wxRegion(wxRect(grid->GetClientSize())));
        }
        const wxImage picture = target.ConvertToImage();
        const wxPoint centre(image.x + image.width / 2, image.y + image.height / 2);
        const wxPoint corner(cell.x + 1, cell.y + 1);
        const auto colour = [&](const wxPoint& at) {
            return wxColour(picture.GetRed(at.x, at.y), picture.GetGreen(at.x, at.y), picture.GetBlue(at.x, at.y));
        };
        return !image.IsEmpty() && colour(centre) != colour(corner);
    };
    EXPECT_TRUE(wxtest::wait_until(painted_thumbnail, 30000));
}

TEST_F(MainFrameMaterials, CtrlShiftJOpensCreateMaterialsCentredOnTheMainWindow)
{
    // The key filter lasts for the whole test, so the simulated key press is routed to the
    // manager's commands.
    const mwtest::key_filter_t filter(manager);
    // The frame is raised, focused and given time to settle, so the simulated keys reach it.
    frame->Raise();
    frame->SetFocus();
    wxtest::pump(200);
    wxString title;
    wxRect placed;
    wxtest::answer_next_modal([&](wxDialog& shown) {
        title = shown.GetTitle();
        placed = shown.GetScreenRect();
        EXPECT_TRUE(dynamic_cast<app::MatCreateDlg*>(&shown));
        shown.EndModal(wxID_OK);
    }, 10000);
    wxUIActionSimulator keys;
    keys.Char('j', wxMOD_CONTROL | wxMOD_SHIFT);
    // The dialog appears only after the key event has been handled, so the test polls for the
    // recorded title for up to 10000 ms.
    ASSERT_TRUE(wxtest::wait_until([&] { return !title.empty(); }, 10000));
    EXPECT_EQ(title, "Create Materials");
    const wxRect main = frame->GetScreenRect();
    const wxPoint centre(main.x + main.width / 2, main.y + main.height / 2);
    const wxPoint dialog_centre(placed.x + placed.width / 2, placed.y + placed.height / 2);
    // The dialog's centre must lie within 30 pixels of the main window's centre on each axis.
    EXPECT_NEAR(dialog_centre.x, centre.x, 30);
    EXPECT_NEAR(dialog_centre.y, centre.y, 30);
}

} // namespace
