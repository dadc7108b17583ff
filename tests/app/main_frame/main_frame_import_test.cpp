// Model import and asset packages on the real main window, with the build's render device.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/core/message_box.h"
#include "app/main_frame/main_frame_ids.h"
#include "app/ui/file_chooser.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "scenix/asset_manager.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>

namespace {

namespace fs = boost::filesystem;

void write_text(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file.string(), std::ios::binary) << text;
}

const char* const cube_obj = "o Cube\nv -1 -1 -1\nv 1 -1 -1\nv -1 1 -1\nv 1 1 -1\nv -1 -1 1\nv 1 -1 1\nv -1 1 1\nv 1 1 1\n"
                             "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";

class MainFrameImport : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_import_%%%%-%%%%");
        fs::create_directories(folder);
        const fs::path res = fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        manager.history = std::make_shared<app::recent_files_t>();
        manager.folders.base_folders = {res};
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        manager.new_scene();
        manager.asset_manager = scenix::create_asset_manager(nullptr, {res.native()}, {}, {});
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(900, 650), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
        previous_boxes = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.emplace_back(message, caption);
            return wxOK;
        });
    }
    void TearDown() override
    {
        app::set_file_chooser({});
        app::set_message_box_handler(std::move(previous_boxes));
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The next file dialog answers `path`; the request is kept.
    void answer_file(const fs::path& path)
    {
        app::set_file_chooser([this, path](const app::file_request_t& r) -> std::optional<wxString> {
            requests.push_back(r);
            return wxString::FromUTF8(path.string());
        });
    }
    void send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    fs::path folder;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::vector<app::file_request_t> requests;
    app::message_box_handler_t previous_boxes;
};

TEST_F(MainFrameImport, MakeAssetPackageBuildsThePackageBehindItsDialogAndKeepsThePause)
{
    write_text(folder / "models" / "cube.obj", cube_obj);
    write_text(folder / "package.xml", "<package name=\"Pack\" version=\"1\"/><asset_list>"
                                       "<asset src=\"models/cube.obj\" name=\"Cube\" id=\"{6F9619FF-8B86-D011-B42D-00C04FC964F1}\"/>"
                                       "</asset_list>");
    answer_file(folder / "package.xml");
    wxString title;
    wxtest::answer_next_modal([&](wxDialog& shown) { title = shown.GetTitle(); });
    ASSERT_TRUE(manager.renderer->is_paused());
    send(app::command_id::make_asset_package);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, "Select package file");
    EXPECT_EQ(requests[0].wildcard, "Asset Package Files (*.xml)|*.xml;*.XML");
    EXPECT_EQ(title, "Making Package");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(folder / "Pack" / "Cube.lxa"));
    EXPECT_TRUE(fs::exists(folder / "Pack" / "version"));
    EXPECT_TRUE(manager.renderer->is_paused()) << "a renderer paused before stays paused";
}

TEST_F(MainFrameImport, ABadFactorInAPackageEndsWithAMessageAndTheProgramGoesOn)
{
    write_text(folder / "models" / "cube.obj", cube_obj);
    write_text(folder / "package.xml", "<package name=\"Pack\" version=\"1\"/><asset_list>"
                                       "<asset src=\"models/cube.obj\" name=\"Cube\" id=\"{6F9619FF-8B86-D011-B42D-00C04FC964F1}\">"
                                       "<override_list><override type=\"unit_scale\" factor=\"\"/></override_list></asset>"
                                       "</asset_list>");
    answer_file(folder / "package.xml");
    manager.renderer->resume();
    wxtest::answer_next_modal([](wxDialog&) {});
    send(app::command_id::make_asset_package);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Error");
    EXPECT_FALSE(fs::exists(folder / "Pack" / "Cube.lxa"));
    EXPECT_FALSE(manager.renderer->is_paused()) << "a running renderer runs on";
    EXPECT_TRUE(frame->IsShownOnScreen());
}

} // namespace
