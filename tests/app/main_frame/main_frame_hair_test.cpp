// Create Hair Patch on the main window: what it refuses, what it remembers between
// openings, and the hair it grows as the albedo render shows it: standing on the quad's
// footprint up to its length, denser with more hairs, gone after Cancel, and the very
// same after undo and redo and after the project is saved and opened again.

#include "app/tools/hair_window_test_support.h"

#include "scenix/asset.h"
#include "scenix/factory.h"

namespace {

using namespace hair_test;

class CreateHairPatch : public HairWindow {
protected:
    // The picture with a box standing on the quad's footprint (a little wider than the
    // hairs are thick) up to `height`; the box is taken out again.
    pixels_t with_box(float height)
    {
        const auto& graph = manager.scene_graph;
        const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(), {}, {}, 1, 0, 0);
        scenix::path_t at = holder->get_path();
        at.emplace_back("box");
        const auto box = scenix::create_geometry_instance_path_node(graph, at,
                                                                    box_geometry({3.97f, 1.97f, 0.f}, {6.03f, 4.03f, height + 0.03f}), {}, {});
        const auto run = [&](scenix::NodeCommandAction action) {
            frame->execute_command(app::create_multi_command(&manager, {scenix::create_node_command(graph, action, {holder, box})}, 0x31));
        };
        const pixels_t shown = finished_after([&] { run(scenix::node_command_add); });
        run(scenix::node_command_remove);
        return shown;
    }
    // The topmost image row holding a pixel of the mask; 48 when none.
    static int top_row(const std::vector<bool>& mask)
    {
        for (std::size_t i = 0; i < mask.size(); ++i)
            if (mask[i])
                return int(i / 64);
        return 48;
    }
    // Pixels of `mask` outside `within`.
    static int outside(const std::vector<bool>& mask, const std::vector<bool>& within)
    {
        int n = 0;
        for (std::size_t i = 0; i < mask.size(); ++i)
            n += mask[i] && !within[i];
        return n;
    }
    // Straight up, without gravity or fuzziness.
    static void upright(app::HairDlg& dialog)
    {
        choose(dialog.direction_align_choice, sp::_pos_z_axis_);
        commit_text(dialog, dialog.gravity_text, "0");
        commit_text(dialog, dialog.direction_fuzziness_text, "0");
        commit_text(dialog, dialog.length_fuzziness_text, "0");
    }
};

TEST_F(CreateHairPatch, WithoutASurfaceItSaysSoAndOpensNothing)
{
    const auto camera = scenix::find_path_node(manager.scene_graph, manager.get_current_sensor_path());
    ASSERT_TRUE(camera);
    const auto asset = add(manager.scene_graph, scenix::create_asset_path_node(manager.scene_graph, {plexo::ustring("Empty")},
                                                                               {{sp::_name_, std::string("Empty")}}, 1, 0, 0, {}, {}, {},
                                                                               {}, {}, {}, scenix::matrix_t{}));
    const auto before = scene_items(manager.scene_graph);
    const auto undo = manager.command_manager->peek_undo();
    wxtest::set_modal_timeout(5000);
    for (const auto& only : {camera, asset}) {
        boxes.clear();
        manager.set_selection({only});
        wxCommandEvent menu(wxEVT_MENU, app::command_id::create_hair_patch);
        frame->ProcessWindowEvent(menu);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, "No suitable surface selected. Please select one or more surfaces first.");
        EXPECT_EQ(boxes[0].second, "Error");
    }
    EXPECT_EQ(scene_items(manager.scene_graph), before);
    EXPECT_EQ(manager.command_manager->peek_undo(), undo);
}

TEST_F(CreateHairPatch, TheNextOpeningStartsFromTheLastSettingsButOneHundredHairs)
{
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        commit_text(dialog, dialog.count_text, "40");
        commit_text(dialog, dialog.length_text, "0.75");
    }));
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        EXPECT_EQ(dialog.count_text->GetValue(), "100");
        EXPECT_EQ(boost::any_cast<float>(dialog.get_params().at(sp::_length_)), 0.75f);
        EXPECT_EQ(dialog.length_text->GetValue(), "0.750");
    }));
    EXPECT_FALSE(frame->hair_params.empty());
}

TEST_F(CreateHairPatch, TheHairStandsOnTheFootprintUpToItsLength)
{
    const pixels_t empty = finished_buffer();
    const std::vector<bool> low_box = changed_mask(empty, with_box(0.5f));
    const std::vector<bool> high_box = changed_mask(empty, with_box(1.0f));
    ASSERT_GT(count_of(low_box), 50) << "the quad's footprint fills a good part of the picture";
    ASSERT_LT(top_row(high_box), top_row(low_box) - 3);

    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        upright(dialog);
        commit_text(dialog, dialog.count_text, "2000");
        const std::vector<bool> short_hair = changed_mask(empty, finished_after([&] { commit_text(dialog, dialog.length_text, "0.5"); }));
        EXPECT_GT(count_of(short_hair), 50);
        EXPECT_EQ(outside(short_hair, low_box), 0) << "only above the footprint, no higher than 0.5";
        EXPECT_LE(std::abs(top_row(short_hair) - top_row(low_box)), 1) << "up to the length";

        const std::vector<bool> long_hair = changed_mask(empty, finished_after([&] { commit_text(dialog, dialog.length_text, "1"); }));
        EXPECT_EQ(outside(long_hair, high_box), 0);
        EXPECT_LE(std::abs(top_row(long_hair) - top_row(high_box)), 1) << "twice as high";

        const std::vector<bool> sparse = changed_mask(empty, finished_after([&] { commit_text(dialog, dialog.count_text, "20"); }));
        EXPECT_GT(count_of(sparse), 0);
        EXPECT_LT(count_of(sparse), count_of(long_hair)) << "20 hairs cover less than 2000";
        finished_buffer();
        catcher.arm(); // the dialog closes with Cancel
    }));
    // Cancel: the very picture from before the dialog (the quad is seen edge-on, so any
    // hair left behind would show).
    EXPECT_TRUE(wxtest::wait_until([&] { return catcher.caught(); }, 60000));
    const pixels_t after_cancel = finished_buffer();
    ASSERT_EQ(after_cancel.size(), empty.size());
    EXPECT_TRUE(std::equal(after_cancel.begin(), after_cancel.end(), empty.begin(),
                           [](const auto& a, const auto& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }))
        << "bit-identical";
}

TEST_F(CreateHairPatch, UndoRedoAndReopeningGiveTheSameHair)
{
    ASSERT_TRUE(hair([&](app::HairDlg& dialog) {
        upright(dialog);
        commit_text(dialog, dialog.count_text, "500");
        commit_text(dialog, dialog.length_text, "0.6");
        dialog.EndModal(wxID_OK);
    }));
    const pixels_t grown = finished_buffer();
    const fs::path project = t / "hair.lxp";
    ASSERT_TRUE(frame->save_project(bfs::path(project.string())));
    // A render of one scene is the same bits each time, so any pixel that differs below
    // shows a scene that changed.
    const pixels_t undone = finished_after([&] { manager.command_manager->undo(); });
    ASSERT_GT(count_of(changed_mask(undone, grown, 0.1f)), 20) << "the hair shows clearly";
    EXPECT_TRUE(same_pixels(finished_after([&] { manager.command_manager->redo(); }), grown)) << "redone";
    // Opening makes a new renderer, which renders the reopened scene from the start.
    ASSERT_TRUE(open_project(project));
    EXPECT_TRUE(same_pixels(finished_buffer(), grown)) << "reopened";
}

} // namespace
