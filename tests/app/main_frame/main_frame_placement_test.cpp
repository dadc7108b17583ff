// Dropping a library asset on the real main window, dragged from the real library window
// through the display's input simulator: placed on the surface under the pointer (on top of
// what an earlier drop added), selected, one undo step, named after its file; with Ctrl the
// "Position Asset" dialog places it live and OK or Cancel end the edit.

#include "app/main_frame/main_frame.h"

#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/document/document_settings.h"
#include "app/core/jobs/message_box.h"
#include "app/core/document/param_access.h"
#include "app/core/application/recent_files.h"
#include "app/core/text/resource_folders.h"
#include "app/core/scene_graph_test_support.h"
#include "app/core/commands/multi_command.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/library/library_test_support.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/tools/asset_drop_dlg.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/asset_file.h"
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/ids.h"
#include "scenix/lookup.h"

#include "support/test_app_folders.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using namespace graph_test;
namespace dk = app::document_key;
namespace pk = app::placement_key;
namespace vp = vorta::params;
namespace fs = std::filesystem;

// The render resolution the fixture sets. settled_albedo rejects any picture of another size and
// uses width as the row stride of the RGB buffer.
constexpr int width = 256, height = 192;

// Builds a real main window showing a dark floor under a steep camera, and writes one chair asset
// into the user library. The library window is opened on its asset page so the chair is the only
// thumbnail. Tests drop it either with a simulated drag or by calling position_asset directly.
class MainFramePlacement : public testing::Test {
protected:
    void SetUp() override
    {
        // The user library path then lies below the temporary folder t, so the chair written below
        // is the only asset found there.
        ASSERT_TRUE(test_support::init_folders_in(manager, t.path()));
        mwtest::use_built_resources();
        // TearDown puts back cwd, which the member initialiser captured before this change.
        fs::current_path(fs::path(LUMIVEX_BIN_DIR) / ".." / "res");
        // Each box is recorded as "caption: message" and answered OK, so no box blocks a test; the
        // handler in place before is restored in TearDown.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back((caption + ": " + message).utf8_string());
            return wxOK;
        });
        // The category folder that page->select_category opens later; the chair must be written
        // here before refresh_pages runs.
        folder = fs::path(manager.get_path(app::path_key::usr_lib).string()) / "Assets" / "Furniture";
        fs::create_directories(folder);
        write_chair(folder / "chair.lxa");

        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(880, 700)));
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        ASSERT_TRUE(manager.asset_manager);
        // The renderer stays locked while the document renderer and the scene change, and is
        // unlocked once both are in place.
        manager.renderer->lock();
        // An albedo render at 256 × 192, so picture() pixels are the image pixels that at() and
        // settled_albedo address.
        manager.set_document_params(
            {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(width, height)}}}});
        const auto& graph = manager.scene_graph;
        // The floor: a thin dark slab whose top is the plane z = 0, in a group of its own.
        add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Ground")}},
                                                      {{sp::_xform_type_, sp::_srt_},
                                                       {sp::_translation_, vec3f(0.f, 0.f, 0.f)},
                                                       {sp::_rotation_, vec3f(0.f, 0.f, 0.f)},
                                                       {sp::_scale_, vec3f(1.f, 1.f, 1.f)}},
                                                      1, 0, 0));
        // 40 × 40 wide and 0.1 thick, with its top at z = 0; its base colour 0.05 is far below the
        // chair's 0.9, which gives the brightness jump the first test checks. Kept in floor so a
        // pick can be compared with it.
        floor = add_box(graph, path({"Ground", "Floor"}), {-20.f, -20.f, -0.1f}, {20.f, 20.f, 0.f},
                        {{sp::_type_, sp::_principled_},
                         {sp::_front_, plexo::any_map{{sp::_basecolor_, vec3f(0.05f, 0.05f, 0.05f)}, {sp::_specular_, 0.0f}}}});
        manager.renderer->unlock({}, true);
        frame->update_scroll_bars();
        // Looking steeply down at (0, 3, 0): the centre ray meets a 1-high chair there on its
        // top.
        set_view({0.f, 1.f, 10.f}, {0.f, 3.f, 0.f}, {0.f, 0.f, 1.f});

        // The drag handler below routes a drag that starts in this window's thumbnails to the main
        // frame, which is how a drop reaches the canvas.
        library = new app::Library(frame, &manager, "Library", wxPoint(920, 20), wxSize(320, 600), wxDEFAULT_FRAME_STYLE);
        manager.library = library;
        library->set_drag_handler(
            [f = frame](app::LibraryPage* page, app::ImageThumbnailItem* item) { f->start_library_item_drag(page, item); });
        library->Show();
        library->refresh_pages();
        // Looks through the first four pages for the one of type ast and stops at the first match;
        // with none, page stays null and the assert ends the test.
        for (int i = 0; i < 4 && !page; ++i)
            if (library->page(i)->get_type() == app::path_key::ast) {
                library->select_page(i);
                page = library->page(i);
            }
        ASSERT_TRUE(page);
        page->select_category(boost::filesystem::path(folder.string()));
        // Exactly one thumbnail is needed: drag_chair_to always grabs item 0.
        ASSERT_TRUE(wxtest::wait_until([&] { return library->IsShownOnScreen() && page->get_thumbnail_ctrl()->GetCount() == 1; }));
        // The first pass must have rendered before any test picks the scene or reads a pixel.
        wait_for_pass();
    }
    void TearDown() override
    {
        // Releases Ctrl in case an assertion ended a Ctrl drag between its KeyDown and KeyUp, so
        // the key is not left held for the next test.
        simulator.KeyUp(WXK_CONTROL);
        wxtest::pump(40);
        // The renderer is stopped and joined before either window is destroyed.
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        // The library is destroyed and cleared from the manager before the main frame goes.
        if (library)
            wxtest::destroy_now(library);
        manager.library = nullptr;
        wxtest::destroy_now(frame);
        app::set_message_box_handler(previous_box);
        fs::current_path(cwd);
    }

    // A bright box of 1 × 1 × 1 standing on its origin's plane, and a camera, as one asset.
    static void write_chair(const fs::path& file)
    {
        auto source = scenix::create_scenix();
        source->init();
        // The asset's top node is named "chair"; a drop names its instance after it, "chair" and
        // then "chair-1".
        const auto top = add(source, scenix::create_asset_path_node(source, {plexo::ustring("chair")}, {{sp::_name_, std::string("chair")}},
                                                                    1, 0, 0, {}, {}, {}, {}, {}, {}, scenix::matrix_t{}));
        // The box spans z 0 to 1 above its origin, so an instance placed at a hit point stands on
        // the surface, and the next drop at the same spot hits its top 1 higher.
        add_box(source, path({"chair", "Seat"}), {-0.5f, -0.5f, 0.f}, {0.5f, 0.5f, 1.f},
                {{sp::_type_, sp::_principled_},
                 {sp::_front_, plexo::any_map{{sp::_basecolor_, vec3f(0.9f, 0.9f, 0.9f)}, {sp::_specular_, 0.0f}}}});
        // A look-at transform with a camera below it inside the asset. The first test checks that
        // this camera does not come into the document with the drop.
        const auto holder = scenix::create_transform_path_node(source, top->get_path(), {{sp::_name_, std::string("Cam Transform")}},
                                                               {{sp::_xform_type_, sp::_lookat_},
                                                                {sp::_eye_, vec3f(0.f, -5.f, 1.f)},
                                                                {sp::_target_, vec3f(0.f, 0.f, 0.f)},
                                                                {sp::_up_, vec3f(0.f, 0.f, 1.f)}},
                                                               0, 1, 0);
        const auto camera = scenix::create_camera_path_node(source, holder->get_path(),
                                                            {{sp::_name_, std::string("Cam")}, {sp::_type_, sp::_perspective_}, {sp::_fov_, 30.f}}, {});
        source->add_path_nodes({holder, camera});
        std::ofstream out(file, std::ios::binary);
        // Only top and what lies below it are written, under the asset name "chair".
        scenix::write_asset_stream(out, {{sp::_name_, std::string("chair")}}, source, top);
    }

    // Replaces the current sensor's transform with a look-at, as one multi-command run through the
    // frame like any edit. Tests read undo_before after SetUp, so this step lies below it.
    void set_view(const vec3f& eye, const vec3f& target, const vec3f& up)
    {
        const auto& graph = manager.scene_graph;
        const auto node = scenix::find_path_node(graph, manager.get_current_sensor_path());
        frame->execute_command(app::create_multi_command(
            &manager,
            {scenix::create_node_params_command(
                graph, scenix::node_params_command_transform, node, node->get_transform_params(),
                graph->make_params({{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, eye}, {sp::_target_, target}, {sp::_up_, up}}))},
            0x31));
    }
    // Waits up to 60 s for the renderer to report its first pass.
    void wait_for_pass() { ASSERT_TRUE(wxtest::wait_until([&] { return manager.renderer->get_pass() > 0; }, 60000)); }
    // Maps an image pixel to canvas window coordinates. window_to_image gives the image point at
    // the window origin; the offset from it is divided by the content scale. For example, an
    // origin of (-40, -20) at scale 2 puts image pixel (128, 96) at window point (84, 58).
    wxPoint at(double x, double y) const
    {
        const wxPoint origin = frame->window_to_image(wxPoint(0, 0));
        const double scale = frame->canvas->GetContentScaleFactor();
        return wxPoint(int(std::floor((x - origin.x) / scale)), int(std::floor((y - origin.y) / scale)));
    }
    // The albedo at image pixel (x, y) once the render has settled (mean of the channels).
    int settled_albedo(int x, int y)
    {
        // The default quality target lets the render settle and pause, so the pixel read is final.
        // This is an EXPECT so a timeout still reads the picture.
        EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }, 60000));
        wxtest::pump(50);
        const auto picture = frame->picture();
        // A picture of another size gives -1 rather than an index outside the buffer.
        if (picture.width != width || picture.height != height)
            return -1;
        // Three bytes per pixel, row-major; for the centre pixel (128, 96) this gives 3 * (96 *
        // 256 + 128) = 74112.
        const std::size_t i = 3 * (std::size_t(y) * width + std::size_t(x));
        return (picture.rgb[i] + picture.rgb[i + 1] + picture.rgb[i + 2]) / 3;
    }
    // The library's chair dragged onto image pixel (x, y) with the simulator.
    void drag_chair_to(int x, int y, bool control = false)
    {
        auto* grid = page->get_thumbnail_ctrl();
        wxRect cell;
        ASSERT_TRUE(grid->GetItemRect(0, cell, false));
        // Presses on the centre of the single thumbnail's cell to start the library drag.
        wxtest::mouse_move(grid, cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
        wxtest::mouse_down(grid, cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
        // The pointer moves 3 px beside the target and then onto it, so the canvas sees motion
        // ending at the drop point before the release.
        wxtest::mouse_move(frame->canvas, at(x, y) + wxPoint(3, 3));
        wxtest::mouse_move(frame->canvas, at(x, y));
        // Ctrl is held only around the release, because the drop reads it from the button-up
        // event; ctrl_drop sets the same flag directly.
        if (control)
            simulator.KeyDown(WXK_CONTROL);
        wxtest::mouse_up(frame->canvas, at(x, y));
        if (control)
            simulator.KeyUp(WXK_CONTROL);
    }
    // Drops become top-level nodes keyed "i", then "i1"; this returns null while no such node
    // exists.
    scenix::path_node_ptr placed(const char* key) const { return scenix::find_path_node(manager.scene_graph, path({key})); }
    std::string name_of(const scenix::path_node_ptr& node) const
    {
        std::string name;
        // The name stays empty when the node's local params have no name.
        app::try_get_param(node->get_local_params()->get(), sp::_name_, name);
        return name;
    }
    static vec3f translation_of(const scenix::path_node_ptr& node)
    {
        // boost::any_cast throws if the node has no translation or it is not a vec3f.
        return boost::any_cast<vec3f>(node->get_transform_params()->get().at(sp::_translation_));
    }
    // A drop at image pixel (x, y) with Ctrl held, straight to the handler (the dialog opens
    // inside the call).
    void ctrl_drop(int x, int y)
    {
        // A left-button-up event with Ctrl down, handed straight to position_asset with no library
        // drag. The dialog runs modally inside the call, so answer_next_modal must be set first.
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetPosition(at(x, y));
        release.SetControlDown(true);
        frame->position_asset(release, boost::filesystem::path((folder / "chair.lxa").string()));
    }

    // The temporary folder whose removal follows TearDown, once the fixture is destroyed.
    library_test::temp_folder_t t;
    fs::path cwd = fs::current_path();
    fs::path folder;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Library* library = nullptr;
    app::LibraryPage* page = nullptr;
    wxUIActionSimulator simulator;
    app::message_box_handler_t previous_box;
    // The "caption: message" text of every box the handler answered.
    std::vector<std::string> boxes;
    scenix::path_node_ptr floor;
};

TEST_F(MainFramePlacement, ADraggedAssetLandsOnTheSurfaceSelectedInOneStepAndTheNextOnItsTop)
{
    // The dark floor's albedo at the drop point, for comparison once the chair is there.
    const int before = settled_albedo(width / 2, height / 2);
    // Film point (0.5, 0.5) is the image centre, pixel (128, 96) where the chair is dropped. Its
    // hit position is where the instance must stand.
    const vorta::hit_t under = frame->pick_at_film({0.5f, 0.5f});
    ASSERT_TRUE(under.is_hit()) << under.t << " " << (under.node ? under.node->get_path().back().c_str() : "-") << " "
                                << under.position[0] << "," << under.position[1] << "," << under.position[2];
    ASSERT_EQ(under.node, floor) << "the pointer is over the floor";
    // The top of the undo stack before the drop, so exactly one step per drop can be checked.
    const auto undo_before = manager.command_manager->peek_undo();
    drag_chair_to(width / 2, height / 2);
    // The drop is handled from events after the simulated release, hence the wait.
    ASSERT_TRUE(wxtest::wait_until([&] { return placed("i") != nullptr; })) << "the drop is placed once the drag is over";
    const auto first = placed("i");
    EXPECT_EQ(name_of(first), "chair");
    EXPECT_TRUE(manager.selection.count(first)) << "the new asset is selected";
    // Each axis of the instance's translation matches the hit within 1e-3, which puts the chair's
    // base on the floor.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(translation_of(first)[i], under.position[i], 1e-3f) << "standing on the surface under the pointer";
    const auto step = manager.command_manager->peek_undo();
    ASSERT_TRUE(step);
    EXPECT_NE(step, undo_before);
    // Every node below the instance (path longer than one element) is checked, both by its camera
    // flag and by querying the camera interface.
    for (const auto& node : *manager.scene_graph->get_path_nodes())
        if (node->get_path().size() > 1 && node->get_path()[0] == plexo::ustring("i")) {
            EXPECT_FALSE(node->is_camera() || plexo::iptr<plexo::i_unknown_t>::query(node->get_node(), scenix::iid_camera))
                << "the asset's camera stays out";
        }
    const int after = settled_albedo(width / 2, height / 2);
    // With albedo 0.9 against 0.05, the centre pixel should rise by well over 100 of 255 levels.
    EXPECT_GT(after, before + 100) << "the bright chair shows at the drop point";

    // The same file again, at the same point: on top of the first chair.
    drag_chair_to(width / 2, height / 2);
    // A second instance of the same asset gets key "i1" and the name "chair-1".
    ASSERT_TRUE(wxtest::wait_until([&] { return placed("i1") != nullptr; }));
    const auto second = placed("i1");
    EXPECT_EQ(name_of(second), "chair-1");
    // The pick now meets the top of the first chair, 1 above the floor hit, because write_chair's
    // box is 1 high.
    EXPECT_NEAR(translation_of(second)[2], under.position[2] + 1.f, 1e-3f) << "the pick saw the first chair";
    // The new drop replaces the selection rather than adding to it.
    EXPECT_EQ(manager.selection.count(first), 0u);

    // Each undo removes one drop and gives back the selection from before it; after two undos the
    // stack top is undo_before again.
    manager.command_manager->undo();
    EXPECT_FALSE(second->in_graph());
    EXPECT_TRUE(manager.selection.count(first)) << "the selection before the second drop";
    manager.command_manager->undo();
    EXPECT_FALSE(first->in_graph());
    EXPECT_EQ(manager.command_manager->peek_undo(), undo_before) << "one step per drop";
    // No message box appeared during either drop.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFramePlacement, WithCtrlPositionAssetOpensOverTheLibraryAndPlacesLive)
{
    const auto undo_before = manager.command_manager->peek_undo();
    bool opened = false;
    float z0 = 0.f;
    // Runs inside the modal loop that the Ctrl drop opens, before the drop call returns.
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        simulator.KeyUp(WXK_CONTROL); // the drop's Ctrl must not reach the fields
        wxtest::pump(50);
        opened = true;
        EXPECT_EQ(dialog.GetTitle(), "Position Asset");
        // The dialog is parented to the library window, not the main frame.
        EXPECT_EQ(dialog.GetParent(), library);
        const auto instance = placed("i");
        ASSERT_TRUE(instance) << "placed as the dialog opens";
        EXPECT_TRUE(manager.selection.count(instance));
        // The height the drop chose; Bias Z is checked relative to it.
        z0 = translation_of(instance)[2];

        auto* bias_z = static_cast<wxTextCtrl*>(dialog.FindWindow("Bias Z"));
        ASSERT_TRUE(bias_z);
        // The click and the focus make the simulated typing go to this field; SelectAll lets "1"
        // replace the shown value.
        wxtest::click(bias_z, wxPoint(5, 5));
        bias_z->SetFocus();
        wxtest::pump(100);
        bias_z->SelectAll();
        wxtest::type_text("1");
        // Enter commits the value, and the instance moves while the dialog is still open.
        wxtest::press_key(WXK_RETURN);
        EXPECT_TRUE(wxtest::wait_until([&] { return std::fabs(translation_of(instance)[2] - (z0 + 1.f)) < 1e-4f; }))
            << "Bias Z 1 and Enter raise the instance by 1";
        // After Enter the whole text is selected, from 0 to the last position.
        long from = 0, to = 0;
        bias_z->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, bias_z->GetLastPosition()) << "Enter selects the text";

        auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
        ASSERT_TRUE(ok);
        // OK ends the modal loop; the drop then records its single undo step.
        wxtest::click(ok, wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2));
    });
    drag_chair_to(width / 2, height / 2, true);
    // Both the dialog having run and a new undo step are needed before the final state is checked.
    ASSERT_TRUE(wxtest::wait_until([&] { return opened && manager.command_manager->peek_undo() != undo_before; }));
    wxtest::pump(100);
    const auto instance = placed("i");
    ASSERT_TRUE(instance);
    EXPECT_NEAR(translation_of(instance)[2], z0 + 1.f, 1e-4f) << "the final placement stays";
    const auto step = manager.command_manager->peek_undo();
    ASSERT_NE(step, undo_before) << "OK records one step";
    // Undo removes the instance and gives back the empty selection from before the drop. Redo
    // brings back the same node object at its final height.
    manager.command_manager->undo();
    EXPECT_FALSE(instance->in_graph());
    EXPECT_TRUE(manager.selection.empty()) << "the selection before the drop";
    EXPECT_EQ(manager.command_manager->peek_undo(), undo_before);
    manager.command_manager->redo();
    EXPECT_TRUE(instance->in_graph()) << "redo brings it back with its final placement";
    EXPECT_NEAR(translation_of(instance)[2], z0 + 1.f, 1e-4f);
}

TEST_F(MainFramePlacement, DialogFieldsClampRefuseAndIgnoreNoise)
{
    // A known selection, so the test can check that Cancel hands it back.
    manager.set_selection({floor});
    const auto undo_before = manager.command_manager->peek_undo();
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        const auto instance = placed("i");
        ASSERT_TRUE(instance);
        const auto text = [&](const char* name) { return static_cast<wxTextCtrl*>(dialog.FindWindow(name)); };
        // ChangeValue sets the text without a text-changed event, and the TEXT_ENTER event then
        // goes straight to the field's handler, as Enter would.
        const auto commit = [&](const char* name, const char* typed) {
            wxTextCtrl* field = text(name);
            field->ChangeValue(typed);
            wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
            enter.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(enter);
        };
        // The dialog's class, needed to read the settings it holds.
        auto* dlg = static_cast<app::AssetDropDlg*>(&dialog);

        // The align choices list their entries by label.
        auto* align = static_cast<wxChoice*>(dialog.FindWindow("Align X"));
        ASSERT_TRUE(align);
        std::vector<std::string> labels;
        for (unsigned i = 0; i < align->GetCount(); ++i)
            labels.push_back(align->GetString(i).utf8_string());
        // Four entries in this order, with "Center" chosen by default.
        EXPECT_EQ(labels, (std::vector<std::string>{"Center", "Max", "Min", "Pivot"}));
        EXPECT_EQ(align->GetStringSelection(), "Center");

        const auto params = instance->get_transform_params();
        // Letters are refused: the field shows "0.0" again and the instance's transform params
        // stay equal.
        commit("Bias X", "abc");
        EXPECT_EQ(text("Bias X")->GetValue(), "0.0") << "letters restore the field";
        EXPECT_EQ(instance->get_transform_params(), params) << "and place nothing";
        // NaN, both infinities, 1e999 (beyond float range) and an empty field are each refused the
        // same way.
        for (const char* typed : {"nan", "inf", "-inf", "1e999", ""}) {
            commit("Bias Y", typed);
            EXPECT_EQ(text("Bias Y")->GetValue(), "0.0") << typed;
        }
        EXPECT_EQ(instance->get_transform_params(), params);

        // Out-of-range values are clamped, not refused: 500 becomes 360 in both the field and the
        // settings.
        commit("Random RX Max", "500");
        EXPECT_EQ(text("Random RX Max")->GetValue(), "360.0");
        EXPECT_EQ(boost::any_cast<float>(dlg->get_settings().at(pk::x_rnd_rot_max)), 360.f);
        // A random scale minimum of 0 is raised to 0.001.
        commit("Random Scale Min", "0");
        EXPECT_EQ(text("Random Scale Min")->GetValue(), "0.001");
        EXPECT_EQ(boost::any_cast<float>(dlg->get_settings().at(pk::rnd_sc_min)), 0.001f);

        const auto before_noise = instance->get_transform_params();
        // 0.000005 is at most 1e-5, so it counts as no change: the transform stays, and z_bias is
        // either absent or 0.
        commit("Bias Z", "0.000005");
        EXPECT_EQ(instance->get_transform_params(), before_noise) << "a change of 1e-5 or less does nothing";
        EXPECT_EQ(dlg->get_settings().count(pk::z_bias) ? boost::any_cast<float>(dlg->get_settings().at(pk::z_bias)) : 0.f, 0.f);

        dialog.EndModal(wxID_CANCEL);
    });
    // Returns only after the handler above has cancelled the dialog.
    ctrl_drop(width / 2, height / 2);
    EXPECT_FALSE(placed("i")) << "Cancel removes the instance";
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{floor}) << "and gives the selection back";
    EXPECT_EQ(manager.command_manager->peek_undo(), undo_before) << "Cancel records nothing";
}

TEST_F(MainFramePlacement, SaveSettingsCommitsThePendingEditAndRestoreDefaultsStaysAfterCancel)
{
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        auto* bias_x = static_cast<wxTextCtrl*>(dialog.FindWindow("Bias X"));
        bias_x->ChangeValue("0.25"); // typed, not committed yet
        auto* save = dynamic_cast<wxButton*>(dialog.FindWindow("Save Settings"));
        ASSERT_TRUE(save);
        // The click event is delivered directly to the button's handler.
        wxCommandEvent click(wxEVT_BUTTON, save->GetId());
        click.SetEventObject(save);
        save->GetEventHandler()->ProcessEvent(click);
        dialog.EndModal(wxID_CANCEL);
    });
    ctrl_drop(width / 2, height / 2);
    // Saving shows exactly one confirmation box, recorded as "caption: message".
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Settings saved.: Settings will be reused next time an asset is dropped.");
    plexo::any_map stored;
    // The dialog's settings are stored in document_settings under ast_dlg. x_bias is 0.25 even
    // though the field was never committed by Enter.
    ASSERT_TRUE(app::try_get_param(manager.document_settings, dk::ast_dlg, stored));
    EXPECT_EQ(boost::any_cast<float>(stored.at(pk::x_bias)), 0.25f) << "the pending edit was saved";

    wxtest::answer_next_modal([&](wxDialog& dialog) {
        auto* restore = dynamic_cast<wxButton*>(dialog.FindWindow("Restore Defaults"));
        ASSERT_TRUE(restore);
        wxCommandEvent click(wxEVT_BUTTON, restore->GetId());
        click.SetEventObject(restore);
        restore->GetEventHandler()->ProcessEvent(click);
        // Restore Defaults resets the field at once, before the dialog closes.
        EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow("Bias X"))->GetValue(), "0.0");
        dialog.EndModal(wxID_CANCEL);
    });
    ctrl_drop(width / 2, height / 2);
    ASSERT_TRUE(app::try_get_param(manager.document_settings, dk::ast_dlg, stored));
    // Restore Defaults wrote the defaults into the stored settings, and the Cancel that follows
    // leaves them there.
    EXPECT_EQ(boost::any_cast<float>(stored.at(pk::x_bias)), 0.f) << "Cancel does not take the defaults back";
}

TEST_F(MainFramePlacement, AFullTurnRangeTurnsTheInstanceAtTheFirstChangeOnly)
{
    // A full 360° range for random turns about z, stored as the dialog's settings so that it opens
    // with them.
    plexo::any_map settings = app::make_default_placement_params();
    settings[pk::z_rnd_rot_max] = 360.f;
    manager.set_document_params({{dk::ast_dlg, settings}});
    wxtest::answer_next_modal([&](wxDialog& dialog) {
        const auto instance = placed("i");
        const auto angle = [&] { return boost::any_cast<vec3f>(instance->get_transform_params()->get().at(sp::_rotation_)); };
        // Commits by sending a kill-focus event, so leaving a field applies its value as Enter
        // does.
        const auto commit = [&](const char* name, const char* typed) {
            auto* field = static_cast<wxTextCtrl*>(dialog.FindWindow(name));
            field->ChangeValue(typed);
            wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
            leave.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(leave);
        };
        const vec3f opened = angle();
        commit("Bias X", "0.5");
        const vec3f first = angle();
        // The first commit changes the rotation, summed over z and x, by more than 1e-3.
        EXPECT_GT(std::fabs(first[2] - opened[2]) + std::fabs(first[0] - opened[0]), 1e-3f) << "the first change turns it";
        commit("Bias Y", "0.5");
        // Two more commits, including a second one to Bias X, leave each rotation axis within 1e-4
        // of the first turn.
        commit("Bias X", "0.75");
        const vec3f later = angle();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(later[i], first[i], 1e-4f) << "later changes keep the turn";
        // OK keeps the instance; the test only checks that it is still in the scene.
        dialog.EndModal(wxID_OK);
    });
    ctrl_drop(width / 2, height / 2);
    EXPECT_TRUE(placed("i"));
}

} // namespace
