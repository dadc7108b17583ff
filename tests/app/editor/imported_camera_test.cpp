// A camera that comes with an imported model, on the real main window with the Editor and
// the build's render device: the model (a COLLADA file written here, Y-up) stands upright
// and "Perspective" takes the file's view and field of view; the model's own camera is
// listed, answers every change from the camera page and the viewport with the question to
// duplicate it, has Name and Delete disabled, stays the model's through save and reopen,
// and a duplicate made from it survives Reimport. Boxes and file dialogs are answered
// through their seams; the viewport is driven through the display's input simulator.

#include "app/editor/cam_editor_page.h"
#include "app/editor/editor.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/assets/model_import.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/jobs/message_box.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "editor_test_support.h"
#include "../main_frame/main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/lookup.h"
#include "scenix/params.h"

#include "support/camera_dae.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <wx/eventfilter.h>
#include <wx/uiaction.h>

#include <cmath>
#include <fstream>

namespace {

namespace fs = boost::filesystem;
namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;

constexpr int width = 256, height = 192;
const char* const duplicate_question = "Imported cameras cannot be modified. Duplicate it?";

// A Y-up file: a triangle standing in the plane facing the viewer around the origin, and
// the camera "Shot" 10 in front of it and 3 up, looking at the origin, with a vertical
// field of view of `yfov` degrees at 3:2.
std::string shot_dae(float yfov)
{
    return test_support::camera_dae("<up_axis>Y_UP</up_axis>", "-2 -2 0 2 -2 0 0 3 0",
                                    "<yfov>" + std::to_string(yfov) + "</yfov><aspect_ratio>1.5</aspect_ratio>", "0 3 10 0 0 0 0 1 0");
}

// The application's own event filter, as the program installs it.
struct app_filter_t : wxEventFilter {
    explicit app_filter_t(app::app_manager_t& manager) : manager(manager) {}
    int FilterEvent(wxEvent& event) override { return manager.filter_key_event(event); }
    app::app_manager_t& manager;
};

class ImportedCamera : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_imported_camera_%%%%-%%%%");
        fs::create_directories(folder);
        model = folder / "shot.dae";
        write_model(37.85f);
        manager.history = std::make_shared<app::recent_files_t>();
        manager.folders.base_folders = {fs::canonical(fs::path(LUMIVEX_BIN_DIR) / ".." / "res")};
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back(caption + ": " + message);
            return answer;
        });
        previous_chooser = app::set_file_chooser([this](const app::file_request_t&) -> std::optional<wxString> {
            return wxString::FromUTF8(model.string());
        });
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(900, 700)));
        wxEvtHandler::AddFilter(&filter);
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        manager.renderer->lock();
        manager.set_document_params(
            {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(width, height)}}}});
        manager.renderer->unlock({}, true);
        frame->update_scroll_bars();

        editor = new app::Editor(frame, &manager, "Editor", wxPoint(940, 20), wxSize(360, 700), wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE);
        manager.editor = editor;
        cam = dynamic_cast<app::CamEditorPage*>(editor->pages[3]);
        ASSERT_TRUE(cam);
        editor->Show();
        editor->notebook->SetSelection(3);
        ASSERT_TRUE(wxtest::wait_until([&] { return cam->IsShownOnScreen(); }));

        ASSERT_NO_FATAL_FAILURE(import(app::command_id::import_model));
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        // The name the model gives its camera (the reader names it after its node).
        const auto camera = model_camera();
        ASSERT_TRUE(camera);
        ASSERT_TRUE(app::try_get_param(camera->get_params(), sp::_name_, shot));
        copy = shot + " - Copy";
    }
    void TearDown() override
    {
        simulator.KeyUp(WXK_CONTROL);
        wxtest::pump(40);
        wxEvtHandler::RemoveFilter(&filter);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        // The Editor goes with the main window, its parent.
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        app::set_message_box_handler(previous_box);
        app::set_file_chooser(previous_chooser);
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }

    void write_model(float yfov) { std::ofstream(model.string(), std::ios::binary) << shot_dae(yfov); }
    void send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    void import(int command)
    {
        wxtest::answer_next_modal([](wxDialog&) {}); // the progress dialog ends by itself
        send(command);
        ASSERT_TRUE(app::find_model_asset(manager.scene_graph));
        editor->update_controls();
        wxtest::pump(50);
    }
    // Makes the camera listed as `name` current through the camera choice, as the user does.
    void choose(const std::string& name)
    {
        editor->update_controls();
        const int at = cam->camera_choice->FindString(wxString::FromUTF8(name), true);
        ASSERT_NE(at, wxNOT_FOUND) << name;
        cam->camera_choice->SetSelection(at);
        wxCommandEvent event(wxEVT_CHOICE);
        cam->OnCameraChoice(event);
        wxtest::pump(50);
        ASSERT_EQ(current_name(), name);
    }
    std::string current_name() const
    {
        std::string name;
        if (const auto camera = manager.get_current_sensor_node())
            app::try_get_param(camera->get_params(), sp::_name_, name);
        return name;
    }
    float fov_of(const scenix::path_node_ptr& camera) const { return scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f); }
    float fov_row() const { return std::static_pointer_cast<app::FloatParam>(cam->rows.at(sp::_fov_))->GetValue(); }
    bool name_row_enabled() const { return std::static_pointer_cast<app::StringParam>(cam->rows.at(sp::_name_))->field->IsEnabled(); }
    scenix::path_node_ptr transform() const { return scenix::find_path_node(manager.scene_graph, manager.get_current_sensor_path()); }
    scenix::path_node_ptr model_camera() const
    {
        for (const auto& node : app::model_asset_path_nodes(manager.scene_graph, app::find_model_asset(manager.scene_graph)))
            if (node->is_camera_transform())
                return scenix::find_child_path_node(manager.scene_graph, node->get_path());
        return nullptr;
    }
    void expect_only_duplicate_questions()
    {
        ASSERT_FALSE(boxes.empty());
        for (const wxString& box : boxes)
            EXPECT_EQ(box, wxString("Warning: ") + duplicate_question);
    }
    // The canvas position (window units) of image pixel (x, y).
    wxPoint at(double x, double y) const
    {
        const wxPoint origin = frame->window_to_image(wxPoint(0, 0));
        const double scale = frame->canvas->GetContentScaleFactor();
        return wxPoint(int(std::floor((x - origin.x) / scale)), int(std::floor((y - origin.y) / scale)));
    }
    void wait_for_pass() { ASSERT_TRUE(wxtest::wait_until([&] { return manager.renderer->get_pass() > 0; }, 60000)); }

    fs::path folder, model;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Editor* editor = nullptr;
    app::CamEditorPage* cam = nullptr;
    app_filter_t filter{manager};
    wxUIActionSimulator simulator;
    std::vector<wxString> boxes;
    int answer = wxNO;
    std::string shot, copy; // the model camera's name, and its duplicate's
    app::message_box_handler_t previous_box;
    app::file_chooser_t previous_chooser;
};

TEST_F(ImportedCamera, PerspectiveTakesTheFilesViewOfTheUprightModelAndItsVerticalFieldOfView)
{
    ASSERT_EQ(current_name(), "Perspective");
    EXPECT_FALSE(manager.is_current_sensor_imported()) << "Perspective only took the view";
    EXPECT_NEAR(fov_row(), 37.85f, 1e-3f) << "the file's yfov, not a horizontal angle";
    EXPECT_NEAR(fov_of(manager.get_current_sensor_node()), 37.85f, 1e-3f);

    // The centre of the picture is the model's middle, seen face on: it stands upright.
    wait_for_pass();
    const vorta::hit_t hit = frame->pick_at_film({0.5f, 0.5f});
    ASSERT_TRUE(hit.is_hit()) << "the camera looks at the model";
    EXPECT_NEAR(hit.t, std::sqrt(109.0f), 1e-2f);
    EXPECT_NEAR(std::abs(hit.normal[1]), 1.0f, 1e-3f) << "the triangle faces the viewer, it does not lie on the ground";
    EXPECT_NEAR(hit.position[0], 0.0f, 1e-3f);
    EXPECT_NEAR(hit.position[2], 0.0f, 1e-3f);
    // Above the middle is still the model (it reaches 3 up), and the picture is level:
    // points left and right of the middle at one height are hit at one height.
    const vorta::hit_t high = frame->pick_at_film({0.5f, 0.35f});
    ASSERT_TRUE(high.is_hit());
    EXPECT_GT(high.position[2], 0.5f);
    const vorta::hit_t left = frame->pick_at_film({0.45f, 0.6f}), right = frame->pick_at_film({0.55f, 0.6f});
    ASSERT_TRUE(left.is_hit() && right.is_hit());
    EXPECT_NEAR(left.position[2], right.position[2], 1e-3f);
    EXPECT_NEAR(left.position[0], -right.position[0], 1e-3f);
}

TEST_F(ImportedCamera, TheModelsCameraIsListedWithNameAndDeleteDisabled)
{
    choose(shot);
    EXPECT_TRUE(manager.is_current_sensor_imported());
    EXPECT_NEAR(fov_row(), 37.85f, 1e-3f);
    EXPECT_FALSE(name_row_enabled());
    EXPECT_FALSE(cam->delete_button->IsEnabled());
    // A click on the disabled button deletes nothing.
    wxtest::click(cam->delete_button, wxPoint(cam->delete_button->GetClientSize().x / 2, cam->delete_button->GetClientSize().y / 2));
    wxtest::pump(50);
    EXPECT_EQ(current_name(), shot);
    EXPECT_TRUE(model_camera());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImportedCamera, EditsAndRenameAskToDuplicateAndAreDropped)
{
    choose(shot);
    const auto shot_camera = manager.get_current_sensor_node();
    const auto local = shot_camera->get_local_params();
    const auto top = manager.command_manager->peek_undo();

    // No: nothing changes, whatever asked.
    answer = wxNO;
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 60.0f, false));
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 60.0f, true));
    EXPECT_FALSE(cam->StringParamChanged(nullptr, sp::_name_, "Renamed"));
    EXPECT_EQ(boxes.size(), 3u);
    expect_only_duplicate_questions();
    EXPECT_EQ(manager.command_manager->peek_undo(), top);
    EXPECT_EQ(shot_camera->get_local_params(), local);
    EXPECT_EQ(current_name(), shot);
    wxtest::pump(50);
    EXPECT_NEAR(fov_row(), 37.85f, 1e-3f) << "the row shows the camera's value again";

    // Yes: a copy of the camera, current and free to change, in one step; the edit that
    // asked is applied to neither.
    answer = wxYES;
    boxes.clear();
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 60.0f, false));
    EXPECT_EQ(boxes.size(), 1u);
    wxtest::pump(50);
    EXPECT_EQ(current_name(), copy);
    EXPECT_FALSE(manager.is_current_sensor_imported());
    EXPECT_NEAR(fov_of(manager.get_current_sensor_node()), 37.85f, 1e-3f);
    EXPECT_EQ(shot_camera->get_local_params(), local);
    editor->update_controls();
    EXPECT_TRUE(name_row_enabled());
    EXPECT_TRUE(cam->delete_button->IsEnabled());
    EXPECT_TRUE(cam->FloatParamChanged(nullptr, sp::_fov_, 50.0f, true)) << "the copy takes edits";
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(fov_of(manager.get_current_sensor_node()), 50.0f, 1e-3f);

    manager.command_manager->undo();
    manager.command_manager->undo();
    wxtest::pump(50);
    EXPECT_EQ(manager.command_manager->peek_undo(), top) << "the copy was one step";
    EXPECT_EQ(current_name(), shot);
}

TEST_F(ImportedCamera, OrbitWheelAndZoomExtentsAskToDuplicateAndLeaveTheCamera)
{
    choose(shot);
    wait_for_pass();
    const auto holder = transform();
    const scenix::map_ptr placed = holder->get_transform_params();
    const scenix::matrix_t world = holder->get_world_matrix();

    simulator.KeyDown(WXK_CONTROL);
    wait_for_pass();
    wxtest::mouse_down(frame->canvas, at(width / 4, height / 2));
    wxtest::mouse_move(frame->canvas, at(width / 2, height / 2));
    wxtest::mouse_move(frame->canvas, at(width * 3 / 4, height / 2));
    wxtest::mouse_up(frame->canvas, at(width * 3 / 4, height / 2));
    simulator.KeyUp(WXK_CONTROL);
    wxtest::pump(40);
    const std::size_t after_orbit = boxes.size();
    EXPECT_GE(after_orbit, 1u) << "the orbit asks";

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetPosition(at(width / 2, height / 2));
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.SetEventObject(frame->canvas);
    frame->canvas->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(boxes.size(), after_orbit + 1) << "the wheel asks";
    send(app::command_id::zoom_extents);
    send(app::command_id::zoom_extents_selected);
    EXPECT_EQ(boxes.size(), after_orbit + 3) << "both zooms ask";
    expect_only_duplicate_questions();

    EXPECT_TRUE(frame->is_idle());
    EXPECT_EQ(transform(), holder);
    EXPECT_EQ(holder->get_transform_params(), placed);
    EXPECT_EQ(holder->get_world_matrix(), world);
    EXPECT_EQ(current_name(), shot);
}

TEST_F(ImportedCamera, TheModelsCameraStaysItsOwnThroughSaveAndReopen)
{
    choose(shot);
    const fs::path project = folder / "shot.lxp";
    ASSERT_TRUE(frame->save_project(project));
    ASSERT_TRUE(frame->open_project(project));
    wxtest::pump(50);
    editor->update_controls();
    ASSERT_EQ(current_name(), shot);
    EXPECT_TRUE(manager.is_current_sensor_imported());
    EXPECT_FALSE(name_row_enabled());
    EXPECT_FALSE(cam->delete_button->IsEnabled());
    answer = wxNO;
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 60.0f, true));
    expect_only_duplicate_questions();
}

TEST_F(ImportedCamera, ADuplicateSurvivesReimportWhichRenewsTheModelsCamera)
{
    choose(shot);
    answer = wxYES;
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 60.0f, true));
    wxtest::pump(50);
    ASSERT_EQ(current_name(), copy);
    ASSERT_TRUE(cam->FloatParamChanged(nullptr, sp::_fov_, 50.0f, true));
    const auto duplicate = manager.get_current_sensor_node();

    boxes.clear();
    write_model(30.0f);
    ASSERT_NO_FATAL_FAILURE(import(app::command_id::reimport_model));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(current_name(), copy) << "the duplicate stays current";
    EXPECT_EQ(manager.get_current_sensor_node(), duplicate);
    EXPECT_NEAR(fov_of(duplicate), 50.0f, 1e-3f) << "and keeps its edit";
    const auto renewed = model_camera();
    ASSERT_TRUE(renewed);
    EXPECT_NEAR(fov_of(renewed), 30.0f, 1e-3f) << "the model's camera is the file's again";
    choose(shot);
    EXPECT_TRUE(manager.is_current_sensor_imported());
}

} // namespace
