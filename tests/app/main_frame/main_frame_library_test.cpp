// Assigning a library material to the selection from the real main window: every selected
// geometry instance gets the file's material over the default one in one undo step, other
// selected nodes are left alone, and a file that is not a material changes nothing.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/application/recent_files.h"
#include "app/core/scene_graph_test_support.h"
#include "app/core/assets/environment_from_image.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library_pages.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/library/material_file.h"
#include "app/library/library_test_support.h"
#include "main_frame_test_support.h"

#include "plexo/any_compare.h"
#include "scenix/lookup.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace graph_test;
namespace p = scenix::params;
using scenix::math::vec3f;

// Two maps count as equal when neither orders before the other under plexo's map ordering. Their
// contents are compared through that ordering, not by object identity.
bool same(const plexo::any_map& a, const plexo::any_map& b)
{
    return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a);
}

// Each test starts from the same setup: a fresh scene graph with two boxes and one asset, a real
// MainFrame on the manager, and a message-box handler that records every message and replies with
// `answer`.
class MainFrameLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // The manager needs its history and scene graph before the frame is built. The frame is
        // then registered back as the manager's main frame.
        manager.history = std::make_shared<app::recent_files_t>();
        manager.scene_graph = graph;
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(800, 600), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        // Each box starts with a material map that holds only a name. The assigned material can
        // then be told apart from the starting one, both by content and by pointer.
        red_box = add_box(graph, path({"Red"}), {-1, -1, -1}, {1, 1, 1}, {{p::_name_, std::string("old red")}});
        blue_box = add_box(graph, path({"Blue"}), {-1, -1, -1}, {1, 1, 1}, {{p::_name_, std::string("old blue")}});
        asset = add_asset(graph, path({"Chair"}));
        // The handler records each message text and returns `answer`. That is wxOK unless a test
        // sets it, as the environment test does for each case.
        previous = app::set_message_box_handler([this](const wxString& message, const wxString&, long) {
            messages.push_back(message);
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler is restored before the frame goes, so later tests do not reach a lambda that
        // captured this fixture.
        app::set_message_box_handler(previous);
        wxtest::destroy_now(frame);
    }

    // The item wraps the file path with empty second and third strings, because the assign call
    // takes a thumbnail item rather than a path.
    app::ImageThumbnailItem item_for(const std::filesystem::path& file)
    {
        return app::ImageThumbnailItem(wxString::FromUTF8(file.string()), "", "");
    }

    library_test::temp_folder_t t;
    app::app_manager_t manager{nullptr};
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    app::MainFrame* frame = nullptr;
    scenix::path_node_ptr red_box, blue_box, asset;
    app::message_box_handler_t previous;
    std::vector<wxString> messages;
    int answer = wxOK;
};

TEST_F(MainFrameLibrary, AssignGivesEverySelectedInstanceTheMaterialInOneUndoStep)
{
    // The material file has a name, the principled type and only a base colour on the front side.
    // Everything else must come from the default material.
    const auto file = t / "Gold.lxm";
    {
        std::ofstream out(file, std::ios::binary);
        app::write_material(out, {{p::_name_, std::string("Gold")},
                                  {p::_type_, p::_principled_},
                                  {p::_front_, plexo::any_map{{p::_basecolor_, vec3f(1.0f, 0.8f, 0.2f)}}}});
    }
    manager.set_selection({red_box, blue_box, asset});
    const auto red_before = red_box->get_material_params();
    const auto blue_before = blue_box->get_material_params();
    // The top of the undo stack is recorded before the assignment. Comparing it afterwards shows
    // that exactly one step was pushed.
    const auto undo_before = manager.command_manager->peek_undo();

    auto item = item_for(file);
    frame->assign_material_to_selection(nullptr, &item);

    plexo::any_map read;
    app::read_material(file, {}, read);
    // The expected map is the default principled material with the file's values merged over it.
    // The file is read back through read_material so both sides go through the same loading path.
    const plexo::any_map expected = scenix::merge(scenix::make_default_material(p::_principled_), read);
    for (const auto& box : {red_box, blue_box}) {
        ASSERT_TRUE(box->get_material_params());
        EXPECT_TRUE(same(box->get_material_params()->get(), expected));
    }
    // Both boxes hold the very same params object, not two equal copies.
    EXPECT_EQ(red_box->get_material_params(), blue_box->get_material_params()) << "one shared map object";
    const auto step = manager.command_manager->peek_undo();
    ASSERT_TRUE(step);
    EXPECT_NE(step, undo_before);

    // A single undo must restore both boxes to their original map objects and leave the undo top
    // as it was. That proves the two assignments formed one command.
    manager.command_manager->undo();
    EXPECT_EQ(red_box->get_material_params(), red_before);
    EXPECT_EQ(blue_box->get_material_params(), blue_before);
    EXPECT_EQ(manager.command_manager->peek_undo(), undo_before) << "a single step";
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFrameLibrary, NothingChangesWithoutAnInstanceOrWithAFileThatIsNoMaterial)
{
    // This file holds only a type and no name. It is used here only for the case where no geometry
    // instance is selected.
    const auto file = t / "Plain.lxm";
    {
        std::ofstream out(file, std::ios::binary);
        app::write_material(out, {{p::_type_, p::_principled_}});
    }
    const auto undo_before = manager.command_manager->peek_undo();
    // With only the asset selected, there is no instance to receive the material. No step is
    // pushed and no message is shown.
    manager.set_selection({asset});
    auto item = item_for(file);
    frame->assign_material_to_selection(nullptr, &item);
    EXPECT_EQ(manager.command_manager->peek_undo(), undo_before) << "only an asset selected";

    const auto bad = t / "Chair.lxa";
    // The file has an asset extension and arbitrary bytes, so reading it as a material fails.
    library_test::write_bytes(bad, "an asset file");
    manager.set_selection({red_box});
    const auto red_before = red_box->get_material_params();
    auto bad_item = item_for(bad);
    frame->assign_material_to_selection(nullptr, &bad_item);
    EXPECT_EQ(red_box->get_material_params(), red_before);
    EXPECT_EQ(manager.command_manager->peek_undo(), undo_before);
    // Exactly one message appears over the whole test. The asset-only case adds none, and the
    // unreadable file adds one that names it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Chair.lxa"), wxString::npos);
}

// The image file the scene's environment light shows; empty without one.
std::string environment_file(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    // Only the light half of the returned transform and light pair is needed here.
    const auto [transform, light] = scenix::find_light_by_type(graph, p::_hdri_);
    if (!light)
        return {};
    plexo::any_map image;
    const plexo::any_map params = light->get_params()->get();
    const auto it = params.find(p::_image_);
    if (it == params.end())
        return {};
    // The image entry must hold a map whose file path is a ustring. A mismatched type makes
    // any_cast throw, and a missing key makes at throw.
    const auto& texture = boost::any_cast<const plexo::any_map&>(it->second);
    return boost::any_cast<const plexo::ustring&>(texture.at(p::_file_path_)).string();
}

bool has_background(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    const auto params = graph->get_params();
    // count returns 0 or 1 for the background key, which converts to the bool result. A graph
    // without params counts as having no background.
    return params && params->get().count(p::_background_);
}

TEST_F(MainFrameLibrary, AnEnvironmentDropReplacesTheLightAndAsksAboutTheBackground)
{
    // Each case gives the answer to the background question and the expected result. Yes replaces
    // the light and drops the background, No replaces the light and keeps the background, and
    // Cancel leaves both untouched.
    const struct {
        int answer;
        bool replaced, background_after;
    } cases[] = {{wxYES, true, false}, {wxNO, true, true}, {wxCANCEL, false, true}};
    // A real picture: a file that cannot be read is refused before the scene takes it.
    std::filesystem::copy_file(std::filesystem::path(LUMIVEX_BIN_DIR) / ".." / "res" / "images" / "default_env.hdr", t / "red.hdr");
    for (const auto& c : cases) {
        // Every round installs an old environment light from "old.hdr" and a named background.
        // Each case therefore starts from the same scene.
        const auto old = app::environment_from_image(graph, nullptr, "old.hdr", 1.0f, 1.0f);
        graph->add_path_nodes({old.first, old.second});
        graph->set_params(graph->make_params({{p::_background_, plexo::any_map{{p::_name_, std::string("Background")}}}}));
        auto* page = new app::EnvLibraryPage(frame, &manager);
        auto* item = new app::ImageThumbnailItem(wxString::FromUTF8((t / "red.hdr").string()), "", "");
        page->get_thumbnail_ctrl()->AppendItem(item);
        const auto undo_before = manager.command_manager->peek_undo();

        answer = c.answer;
        messages.clear();
        // A left-button release stands in for the mouse event that ends a drag.
        wxMouseEvent release(wxEVT_LEFT_UP);
        frame->library_drop(release, page, item);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Replace the current background with the new environment?");
        EXPECT_EQ(environment_file(graph).find("red.hdr") != std::string::npos, c.replaced) << c.answer;
        EXPECT_EQ(has_background(graph), c.background_after) << c.answer;

        // When the light was replaced, one undo must bring back both the old light and the
        // background.
        if (c.replaced) {
            ASSERT_NE(manager.command_manager->peek_undo(), undo_before);
            manager.command_manager->undo();
            EXPECT_EQ(environment_file(graph), "old.hdr") << "one undo brings the old light back";
            EXPECT_TRUE(has_background(graph));
        }
        // Whether undone or cancelled, the undo stack ends where it started.
        EXPECT_EQ(manager.command_manager->peek_undo(), undo_before);
        // The old light is removed so the next case does not start with two environment lights.
        graph->remove_path_nodes({old.first, old.second});
        page->Destroy();
    }
}

TEST_F(MainFrameLibrary, ABackgroundDropSetsTheScenesBackgroundInOneStep)
{
    std::filesystem::copy_file(std::filesystem::path(LUMIVEX_BIN_DIR) / ".." / "res" / "images" / "preview_bkg1.png", t / "studio.png");
    auto* page = new app::BkgLibraryPage(frame, &manager);
    auto* item = new app::ImageThumbnailItem(wxString::FromUTF8((t / "studio.png").string()), "", "");
    page->get_thumbnail_ctrl()->AppendItem(item);
    wxMouseEvent release(wxEVT_LEFT_UP);
    frame->library_drop(release, page, item);
    ASSERT_TRUE(has_background(graph));
    // The background is stored as a map named "Background" holding an image map with the dropped
    // file's path.
    const auto background = boost::any_cast<plexo::any_map>(graph->get_params()->get().at(p::_background_));
    EXPECT_EQ(boost::any_cast<std::string>(background.at(p::_name_)), "Background");
    const auto image = boost::any_cast<plexo::any_map>(background.at(p::_image_));
    EXPECT_NE(boost::any_cast<plexo::ustring>(image.at(p::_file_path_)).string().find("studio.png"), std::string::npos);
    // One undo removes the background completely, so the drop was a single step.
    manager.command_manager->undo();
    EXPECT_FALSE(has_background(graph));
    EXPECT_TRUE(messages.empty());
}

// A library picture that cannot be read (here cut short) dropped as environment or
// background: the reason is shown, and the light, the background and the undo history
// stay as they were.
TEST_F(MainFrameLibrary, ADamagedPictureDropsNothingAndTellsWhy)
{
    const auto source = std::filesystem::path(LUMIVEX_BIN_DIR) / ".." / "res" / "images" / "default_env.hdr";
    std::filesystem::copy_file(source, t / "cut.hdr");
    // Cutting the copy to a third of its size leaves a file that exists but cannot be fully read.
    std::filesystem::resize_file(t / "cut.hdr", std::filesystem::file_size(source) / 3);
    const auto old = app::environment_from_image(graph, nullptr, "old.hdr", 1.0f, 1.0f);
    graph->add_path_nodes({old.first, old.second});
    const auto undo_before = manager.command_manager->peek_undo();
    // The same damaged file is dropped once on an environment page and once on a background page.
    const std::function<app::LibraryPage*()> pages[] = {[&] { return new app::EnvLibraryPage(frame, &manager); },
                                                        [&] { return new app::BkgLibraryPage(frame, &manager); }};
    for (const auto& make_page : pages) {
        app::LibraryPage* page = make_page();
        auto* item = new app::ImageThumbnailItem(wxString::FromUTF8((t / "cut.hdr").string()), "", "");
        page->get_thumbnail_ctrl()->AppendItem(item);
        messages.clear();
        wxMouseEvent release(wxEVT_LEFT_UP);
        frame->library_drop(release, page, item);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].Contains("cut.hdr") && messages[0].Contains("cannot be read")) << messages[0];
        EXPECT_EQ(environment_file(graph), "old.hdr");
        // No background was set in this test, so it must still be absent after both drops.
        EXPECT_FALSE(has_background(graph));
        EXPECT_EQ(manager.command_manager->peek_undo(), undo_before);
        page->Destroy();
    }
}

TEST_F(MainFrameLibrary, AnItemNoLongerOnItsPageDropsNothing)
{
    auto* page = new app::BkgLibraryPage(frame, &manager);
    // The item lives on the stack and was never appended to the page's control. The drop must
    // ignore it even though the page itself is valid.
    app::ImageThumbnailItem stray(wxString::FromUTF8((t / "studio.png").string()), "", "");
    wxMouseEvent release(wxEVT_LEFT_UP);
    frame->library_drop(release, page, &stray);
    EXPECT_FALSE(has_background(graph));
}

} // namespace
