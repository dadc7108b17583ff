// The viewport's mouse on the real main window with a running document, driven through the
// display's input simulator: camera orbit, pan and dolly, the gizmo drag and its undo step,
// click selection, the focus pick and the locked camera.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/camera/camera_view.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/geometry/affine_math.h"
#include "app/core/jobs/message_box.h"
#include "app/core/scene_graph_test_support.h"
#include "app/editor/editor.h"
#include "app/main_frame/tip_window.h"
#include "app/ui/command_ids.h"
#include "app/viewport/camera_ui_status.h"
#include "app/viewport/gizmo_ui_status.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/camera_scenes.h"
#include "scenix/commands.h"
#include "scenix/factory.h"
#include "scenix/lookup.h"
#include "scenix/values.h"
#include "plexo/any_compare.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <sstream>
#include <fstream>

namespace {

using namespace graph_test;
namespace dk = app::document_key;
namespace vp = vorta::params;
using scenix::math::vec3f;

// Resolution the renderer is given in SetUp; at(), wheel() and every test place the pointer in
// these image pixels, so (width / 2, height / 2) = (128, 96) is the centre pixel, where the box
// is.
constexpr int width = 256, height = 192;

// The application's own event filter: it remembers where the last left press happened.
struct app_filter_t : wxEventFilter {
    explicit app_filter_t(app::app_manager_t& manager) : manager(manager) {}
    // The wxEventFilter return value tells wx whether to go on processing the event, so the
    // manager's filter_key_event sees every event while the filter is installed.
    int FilterEvent(wxEvent& event) override { return manager.filter_key_event(event); }
    // A reference: the fixture declares manager before filter, so the manager is built first and
    // destroyed after the filter.
    app::app_manager_t& manager;
};

// Fake time behind app::set_ui_clock_for_tests; tests advance it by hand so time-dependent steps,
// such as wheel notches within half a second, do not depend on real timing. It is never reset, so
// it keeps growing across tests in the same process.
std::int64_t test_clock_ns = 0;
std::int64_t test_clock() { return test_clock_ns; }

// Fixture with a shown main frame, a running albedo renderer, a Holder transform with a Box child,
// and a camera looking at the box from 11 units away.
class MainFrameMouse : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        app::set_ui_clock_for_tests(test_clock);
        // Message boxes never block: each question's text is recorded in questions and answered
        // with answer (wxNO unless a test changes it); TearDown puts back the previous handler.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString&, long) {
            questions.push_back(message.utf8_string());
            return answer;
        });
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        // An ASSERT here only returns from SetUp; gtest then skips the test body but still runs
        // TearDown, which is why TearDown checks manager.renderer.
        ASSERT_TRUE(manager.device);
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(900, 700)));
        wxEvtHandler::AddFilter(&filter);
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        // The renderer stays locked while the document's renderer params and both nodes are
        // changed, and is released only once Holder and Box both exist.
        manager.renderer->lock();
        manager.set_document_params(
            {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(width, height)}}}});
        const auto& graph = manager.scene_graph;
        // Holder is an identity SRT transform at the origin; the box is added under it, so
        // translating Holder moves the box and the gizmo tests move Holder rather than the box.
        holder = add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Holder")}},
                                                               {{sp::_xform_type_, sp::_srt_},
                                                                {sp::_translation_, vec3f(0.f, 0.f, 0.f)},
                                                                {sp::_rotation_, vec3f(0.f, 0.f, 0.f)},
                                                                {sp::_scale_, vec3f(1.f, 1.f, 1.f)}},
                                                               1, 0, 0));
        box = add_box(graph, path({"Holder", "Box"}));
        manager.renderer->unlock({}, true);
        frame->update_scroll_bars();
        // Looking along +y at the box: its near face is 10 away along the centre ray.
        set_view({0.f, -11.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
        // Each test starts from a rendered pass, so the first navigation step has an image under
        // it.
        wait_for_pass();
    }
    void TearDown() override
    {
        // Releases the modifiers in case a failed ASSERT left a test before its KeyUp, so a held
        // Ctrl or Shift does not reach the next test.
        simulator.KeyUp(WXK_SHIFT);
        simulator.KeyUp(WXK_CONTROL);
        wxtest::pump(40);
        wxEvtHandler::RemoveFilter(&filter);
        // Null when SetUp stopped before frame->init created it; the renderer is stopped and
        // joined before the frame is destroyed.
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        wxtest::destroy_now(frame);
        app::set_message_box_handler(previous_box);
        app::set_ui_clock_for_tests(nullptr);
    }

    scenix::path_node_ptr camera_transform() const
    {
        // The transform node at the current sensor's path holds the camera's placement; camera()
        // below returns the sensor node itself, whose local params hold settings such as _locked_
        // and the focus.
        return scenix::find_path_node(manager.scene_graph, manager.get_current_sensor_path());
    }
    scenix::path_node_ptr camera() const { return manager.get_current_sensor_node(); }
    void set_view(const vec3f& eye, const vec3f& target, const vec3f& up)
    {
        const auto& graph = manager.scene_graph;
        const auto node = camera_transform();
        // The old transform params go in as the command's before-state and a lookat map with eye,
        // target and up as the after-state, wrapped in one multi command.
        frame->execute_command(app::create_multi_command(
            &manager,
            {scenix::create_node_params_command(
                graph, scenix::node_params_command_transform, node, node->get_transform_params(),
                graph->make_params({{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, eye}, {sp::_target_, target}, {sp::_up_, up}}))},
            0x31));
    }
    struct view_t {
        vec3f eye, target, up;
    };
    view_t view() const
    {
        view_t v;
        // EXPECT rather than ASSERT so view() can return a value; when the decode fails, the
        // failure is reported and the default vectors come back.
        EXPECT_TRUE(app::get_camera_view(camera_transform()->get_transform_params()->get(), scenix::camera_current_scene(camera()),
                                         v.eye, v.target, v.up));
        return v;
    }
    void set_camera_param(const plexo::ustring& name, const boost::any& value)
    {
        const auto& graph = manager.scene_graph;
        const auto node = camera();
        // Starts from a copy of the camera's local params, or an empty map when it has none, and
        // overwrites only one key, so the other camera settings are submitted unchanged.
        plexo::any_map params = node->get_local_params() ? node->get_local_params()->get() : plexo::any_map();
        params[name] = value;
        frame->execute_command(app::create_multi_command(
            &manager,
            {scenix::create_node_params_command(graph, scenix::node_params_command_node, node, node->get_local_params(),
                                                graph->make_params(std::move(params)))},
            0x31));
    }

    // Navigation waits for the first pass after each restart.
    void wait_for_pass()
    {
        // Waits up to 60 seconds, since the first pass of a full render can be slow on a loaded
        // machine.
        ASSERT_TRUE(wxtest::wait_until([&] { return manager.renderer->get_pass() > 0; }, 60000));
    }
    // The canvas position (window units) of image pixel (x, y).
    wxPoint at(double x, double y) const
    {
        // window_to_image of the canvas origin gives the image pixel at window (0, 0); subtracting
        // it and dividing by the content scale maps image pixels back to window units. Example:
        // origin (-10, -20) at scale 2 turns pixel (128, 96) into (floor(138 / 2), floor(116 / 2))
        // = (69, 58).
        const wxPoint origin = frame->window_to_image(wxPoint(0, 0));
        const double scale = frame->canvas->GetContentScaleFactor();
        return wxPoint(int(std::floor((x - origin.x) / scale)), int(std::floor((y - origin.y) / scale)));
    }
    void move_applied(double x, double y)
    {
        // Waiting for a pass before each motion is what lets the orbit test check that none of its
        // eight motions was dropped.
        wait_for_pass();
        wxtest::mouse_move(frame->canvas, at(x, y));
    }
    void wheel(int notches)
    {
        // A hand-built wheel event sent straight to the canvas handler, at the image centre;
        // rotation 120 with delta 120 makes each call exactly notches whole notches, and the sign
        // gives the direction.
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetPosition(at(width / 2, height / 2));
        event.m_wheelRotation = 120 * notches;
        event.m_wheelDelta = 120;
        event.SetEventObject(frame->canvas);
        frame->canvas->GetEventHandler()->ProcessEvent(event);
    }
    // The viewport's picture once the render reached its quality target and paused.
    std::vector<unsigned char> settled_picture()
    {
        // On a timeout the EXPECT fails but the current picture is still returned.
        EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }, 60000));
        wxtest::pump(50);
        return frame->picture().rgb;
    }
    static double mean_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        // Mean absolute byte difference scaled to 0..1. Only the common length is compared, but
        // the sum is divided by the longer size; two empty vectors give 0. Example: {0, 255}
        // against {255, 255} gives (1 + 0) / 2 = 0.5.
        double sum = 0.0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            sum += std::abs(int(a[i]) - int(b[i])) / 255.0;
        return sum / double(std::max<std::size_t>(a.size(), 1));
    }
    void menu(int id)
    {
        // Sent to the frame as a menu click would be, e.g. wxID_UNDO or the zoom command ids.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // The bubble takes the click once it is on screen.
    void bubble_shown()
    {
        // Default timeout for the bubble to appear, then 100 ms of events before the caller
        // clicks.
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->tip_window && frame->tip_window->IsShownOnScreen(); }));
        wxtest::pump(100);
    }
    void select(const scenix::path_node_set_t& nodes)
    {
        // Executed and recorded, so it leaves one undo step, unlike manager.set_selection used by
        // the gizmo tests.
        frame->execute_and_record_command(app::create_selection_command(&manager, manager.selection, nodes, 0x1A18));
    }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app_filter_t filter{manager};
    wxUIActionSimulator simulator;
    app::message_box_handler_t previous_box;
    std::vector<std::string> questions;
    // What each message box returns; the locked-camera test switches it to wxYES.
    int answer = wxNO;
    scenix::path_node_ptr holder, box;
};

// Equality by value: neither map orders before the other under any_map_less. Tests use it where
// the map pointers can differ while the contents match.
bool same(const plexo::any_map& a, const plexo::any_map& b) { return !plexo::any_map_less(a, b) && !plexo::any_map_less(b, a); }

// Angle of the xy part of v from +x, counterclockwise in degrees; (0, 11, 0) gives 90.
float heading_degrees(const vec3f& v) { return float(std::atan2(v[1], v[0]) * 180.0 / std::numbers::pi); }

TEST_F(MainFrameMouse, CtrlDragOrbitsUnrecordedAndShiftSwitchesToPanWithoutAJump)
{
    select({holder}); // one recorded step before the navigation
    // A loaded machine may take longer than the real delay between a step and the check.
    frame->selection_mask_delay_ms = 60000;
    const auto shown = settled_picture();
    const scenix::map_ptr before = camera_transform()->get_transform_params();

    // Ctrl with a left drag is the orbit; the press is at the left edge and eight motions of width
    // / 8 = 32 pixels reach the right edge.
    simulator.KeyDown(WXK_CONTROL);
    wait_for_pass();
    wxtest::mouse_down(frame->canvas, at(0, height / 2));
    for (int i = 1; i <= 8; ++i)
        move_applied(i * width / 8.0, height / 2);
    ASSERT_TRUE(frame->is_rotating());
    const auto rotate = std::dynamic_pointer_cast<app::rotate_camera_ui_status_t>(frame->interaction);
    // press_point follows the applied motions; reaching 1 at the right edge shows all eight steps
    // were taken.
    EXPECT_FLOAT_EQ(rotate->press_point[0], 1.f) << "every step applied";
    EXPECT_FALSE(frame->mask_enabled) << "the outline hides while navigating";
    const view_t turned = view();
    // Across the whole image width: 125 degrees about world up, clockwise seen from above for
    // a drag to the right; the eye keeps its distance to the pivot.
    float turn = heading_degrees(turned.target - turned.eye) - heading_degrees(vec3f(0.f, 11.f, 0.f));
    EXPECT_NEAR(turn, -125.f, 0.5f);
    const vec3f pivot = rotate->pivot;
    // Orbiting is a rotation about the pivot, so the eye's distance to it must match the starting
    // eye's.
    EXPECT_NEAR(app::length(turned.eye - pivot), app::length(vec3f(0.f, -11.f, 0.f) - pivot), 1e-3f);
    EXPECT_NEAR(turned.eye[2], 0.f, 1e-4f) << "a horizontal drag keeps the height";

    // Shift mid-drag: the next motion only switches; the pan then continues from the orbit.
    simulator.KeyDown(WXK_SHIFT);
    // This motion only changes the state to panning; the eye must stay where the orbit left it.
    move_applied(width + 1, height / 2);
    ASSERT_TRUE(frame->is_panning());
    const vec3f switched = view().eye;
    EXPECT_NEAR(app::length(switched - turned.eye), 0.f, 1e-5f);
    move_applied(width + 5, height / 2);
    // The pan is measured from the switch point over the 4 pixels from width + 1 to width + 5.
    const float panned = app::length(view().eye - switched);
    EXPECT_GT(panned, 0.f);
    EXPECT_LT(panned, 0.5f) << "a few pixels pan a little, with no jump to the pointer";

    wxtest::mouse_up(frame->canvas, at(width + 5, height / 2));
    simulator.KeyUp(WXK_SHIFT);
    simulator.KeyUp(WXK_CONTROL);
    wxtest::pump(40);
    EXPECT_TRUE(frame->is_idle());
    EXPECT_TRUE(frame->mask_enabled) << "the outline returns at the release";
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{holder}) << "a drag release selects nothing";

    const scenix::map_ptr after = camera_transform()->get_transform_params();
    // Both a new params pointer and different content: the orbit replaced the camera's transform
    // map.
    ASSERT_NE(after, before);
    EXPECT_FALSE(same(after->get(), before->get()));
    EXPECT_GT(mean_difference(settled_picture(), shown), 0.01) << "the picture follows the camera";

    menu(wxID_UNDO);
    // The only recorded step is the selection from the start, so one Undo clears the selection
    // while the camera keeps the params it had after the drag.
    EXPECT_TRUE(manager.selection.empty()) << "Undo takes back the step before the navigation";
    EXPECT_EQ(camera_transform()->get_transform_params(), after) << "navigation is not undone";
}

// What Help > Getting Started tells a new user about the mouse is what the viewport does:
// each gesture the text names moves the camera, and the drags it does not name (a plain left
// drag, any middle-button drag) leave the camera where it is.
TEST_F(MainFrameMouse, TheGettingStartedTextNamesTheDragsThatMoveTheCamera)
{
    // The text is read from the built resources that SetUp pointed the app at.
    std::ifstream file((mwtest::res_dir() + "/docs/GettingStarted.md").utf8_string());
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = read.str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("middle"), std::string::npos) << "nothing is bound to the middle button";

    // Each row gives the button and modifiers of one drag and whether the camera must move; told
    // is null for the drags the text must not name.
    const struct {
        const char* told; // the text's words for the gesture; null: a drag it must not name
        int button;
        bool ctrl, shift, moves;
    } gestures[] = {
        {"hold Ctrl and drag with the left mouse button to orbit", wxMOUSE_BTN_LEFT, true, false, true},
        {"hold Ctrl and Shift and drag with the left button to pan", wxMOUSE_BTN_LEFT, true, true, true},
        {nullptr, wxMOUSE_BTN_LEFT, false, false, false},
        {nullptr, wxMOUSE_BTN_MIDDLE, false, false, false},
        {nullptr, wxMOUSE_BTN_MIDDLE, true, false, false},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(std::string(g.told ? g.told : "unnamed drag") + " button " + std::to_string(g.button));
        if (g.told) {
            EXPECT_NE(text.find(g.told), std::string::npos);
        }
        // Snapshot per gesture, since each row starts from wherever the previous one left the
        // camera.
        const scenix::map_ptr before = camera_transform()->get_transform_params();
        if (g.ctrl)
            simulator.KeyDown(WXK_CONTROL);
        if (g.shift)
            simulator.KeyDown(WXK_SHIFT);
        wait_for_pass();
        wxtest::mouse_move(frame->canvas, at(width / 4, height / 2));
        // The simulator presses the real button at the pointer placed just above, so the press
        // goes through the same path as a user's.
        simulator.MouseDown(g.button);
        wxtest::pump(40);
        // Four motions of 32 pixels right and 4 down each, every one after a rendered pass.
        for (int i = 1; i <= 4; ++i)
            move_applied(width / 4 + i * width / 8.0, height / 2 + i * 4);
        simulator.MouseUp(g.button);
        wxtest::pump(40);
        // Both keys are released whether or not the row pressed them, so no modifier carries into
        // the next row.
        simulator.KeyUp(WXK_SHIFT);
        simulator.KeyUp(WXK_CONTROL);
        wxtest::pump(40);
        EXPECT_TRUE(frame->is_idle());
        const scenix::map_ptr after = camera_transform()->get_transform_params();
        // A move means a new params pointer with different content; rows with moves false need the
        // transform to stay.
        EXPECT_EQ(after != before && !same(after->get(), before->get()), g.moves);
    }
}

TEST_F(MainFrameMouse, WheelDolliesInConstantStepsStopsAtTheSurfaceAndStartsAnewWhenReversed)
{
    wait_for_pass();
    // With the pointer at the centre, the ray under it hits the box's near face 10 units away at y
    // = -1.
    wxtest::mouse_move(frame->canvas, at(width / 2, height / 2));
    ASSERT_TRUE(frame->is_mouse_over_image());
    std::vector<float> eyes{view().eye[1]};
    // Sixteen notches 100 ms apart, all within half a second of the previous one, so they share
    // the distance measured at the first.
    for (int notch = 0; notch < 16; ++notch) {
        test_clock_ns += 100'000'000; // within half a second of the last step
        wheel(1);
        eyes.push_back(view().eye[1]);
    }
    EXPECT_TRUE(frame->is_idle()) << "the wheel never leaves idle";
    // 15 % of the distance to the surface under the pointer (10) per notch, until a step
    // would reach it.
    for (int n = 0; n < 6; ++n)
        EXPECT_NEAR(eyes[n + 1] - eyes[n], 1.5f, 1e-4f) << "notch " << n + 1;
    // Nine notches hold at the surface, then the dolly goes on from 1.1 times the distance left.
    for (int n = 6; n < 15; ++n)
        EXPECT_NEAR(eyes[n + 1] - eyes[n], 0.f, 1e-6f) << "notch " << n + 1;
    // Worked: six steps of 1.5 take the eye from -11 to -2; a seventh would pass the face at -1,
    // so notches 7 to 15 hold, and the 16th moves 0.15 * 1.1 * 1 = 0.165, to y = -1.835.
    EXPECT_NEAR(eyes[16] - eyes[15], 0.15f * 1.1f * 1.f, 1e-4f);

    // Reversed: a new ray to the surface, 1 - 0.165 away now.
    test_clock_ns += 100'000'000;
    wheel(-1);
    // The remaining distance is 1 - 0.165 = 0.835, so the backward step is 0.15 * 0.835 = 0.12525.
    EXPECT_NEAR(view().eye[1] - eyes[16], -0.15f * (1.f - 0.165f), 1e-3f);

    // Half a second later the same direction also starts anew.
    const float y = view().eye[1];
    test_clock_ns += 600'000'000;
    wheel(-1);
    // After 600 ms a new distance is measured, 0.835 + 0.12525 = 0.96025, and the step is 0.15 of
    // it.
    EXPECT_NEAR(view().eye[1] - y, -0.15f * (1.f - 0.165f + 0.15f * (1.f - 0.165f)), 1e-3f);
}

TEST_F(MainFrameMouse, GizmoDragMovesTheSelectionAndOneUndoPutsItBack)
{
    // set_selection records no undo step, so after the drag is undone the undo stack is empty.
    manager.set_selection({holder});
    frame->mark_mask_dirty();
    // The mask update is what creates frame->gizmo for the selection.
    frame->update_selection_mask();
    ASSERT_TRUE(frame->gizmo);
    const auto shown = settled_picture();
    const plexo::any_map original = holder->get_transform_params()->get();
    // A point on the x arrow's shaft.
    const float along = float(1.2 * frame->gizmo->scale);
    // project returns coordinates in image fractions; multiplying by width and height gives image
    // pixels, a point 1.2 gizmo scales out along the x arrow.
    const app::gizmo_vec2_t shaft = frame->gizmo->project({along, 0.f, 0.f, 0.f});
    const double x = shaft[0] * width, y = shaft[1] * height;

    move_applied(x, y);
    EXPECT_EQ(frame->gizmo->hovered, 0) << "the x arrow lights up under the pointer";
    wxtest::mouse_down(frame->canvas, at(x, y));
    // The first motion after the press turns the press into a gizmo drag.
    move_applied(x + 1, y); // the drag starts
    ASSERT_TRUE(std::dynamic_pointer_cast<app::gizmo_ui_status_t>(frame->interaction));
    move_applied(x + 40, y);
    wxtest::mouse_up(frame->canvas, at(x + 40, y));
    EXPECT_TRUE(frame->is_idle());

    // The translation is read with a zero default, so a missing key reads as no move.
    const vec3f moved = scenix::get(holder->get_transform_params()->get(), sp::_translation_, 0.f, vec3f(0.f, 0.f, 0.f));
    EXPECT_GT(moved[0], 0.2f) << "40 pixels along the arrow";
    EXPECT_NEAR(moved[1], 0.f, 1e-4f);
    EXPECT_NEAR(moved[2], 0.f, 1e-4f);
    const double dragged = mean_difference(settled_picture(), shown);
    EXPECT_GT(dragged, 0.01);

    menu(wxID_UNDO);
    EXPECT_TRUE(same(holder->get_transform_params()->get(), original)) << "one Undo puts the transform back by value";
    EXPECT_LT(mean_difference(settled_picture(), shown), 0.1 * dragged) << "and the picture, but for sample noise";
    // With the selection unrecorded, an empty undo stack after one Undo shows the whole drag was a
    // single step.
    ASSERT_FALSE(frame->command_manager->peek_undo()) << "the drag was one step";

    // A drag that comes back to where it started records nothing.
    frame->mark_mask_dirty();
    // The gizmo is rebuilt for the restored transform before projecting the shaft point again.
    frame->update_selection_mask();
    const app::gizmo_vec2_t again = frame->gizmo->project({along, 0.f, 0.f, 0.f});
    const double x2 = again[0] * width, y2 = again[1] * height;
    move_applied(x2, y2);
    wxtest::mouse_down(frame->canvas, at(x2, y2));
    move_applied(x2 + 1, y2);
    move_applied(x2 + 30, y2);
    // The drag began at x2 + 1, so ending there makes its net motion zero, and nothing may be
    // recorded.
    move_applied(x2 + 1, y2);
    wxtest::mouse_up(frame->canvas, at(x2 + 1, y2));
    EXPECT_TRUE(same(holder->get_transform_params()->get(), original));
    EXPECT_FALSE(frame->command_manager->peek_undo());
}

// While the camera moves, the gizmo leaves the canvas with the outline, also when a pass
// re-renders the outline meanwhile, and comes back when the navigation is over.
TEST_F(MainFrameMouse, TheGizmoHidesWhileTheCameraMoves)
{
    manager.set_selection({holder});
    frame->mark_mask_dirty();
    frame->update_selection_mask();
    ASSERT_TRUE(frame->canvas->get_gizmo());
    // A long delay keeps the outline's timer from bringing the gizmo back while the orbit runs.
    frame->selection_mask_delay_ms = 60000;

    simulator.KeyDown(WXK_CONTROL);
    wait_for_pass();
    wxtest::mouse_down(frame->canvas, at(0, height / 2));
    move_applied(width / 8.0, height / 2); // the orbit starts
    ASSERT_TRUE(frame->is_rotating());
    move_applied(width / 4.0, height / 2);
    // The second motion is the orbit's first step; the first only started it.
    EXPECT_FALSE(frame->canvas->get_gizmo()) << "the first step hides it";
    wait_for_pass();
    wxtest::pump(100);
    EXPECT_FALSE(frame->canvas->get_gizmo()) << "a pass during the orbit does not bring it back";
    wxtest::mouse_up(frame->canvas, at(width / 4.0, height / 2));
    simulator.KeyUp(WXK_CONTROL);
    wxtest::pump(40);
    ASSERT_TRUE(frame->is_idle());
    EXPECT_TRUE(frame->canvas->get_gizmo()) << "back at the release";

    // The wheel leaves the state idle: the gizmo comes back with the outline's timer.
    wxtest::mouse_move(frame->canvas, at(width / 2, height / 2));
    // A short delay so the timer fires well within the 10-second wait below.
    frame->selection_mask_delay_ms = 300;
    wheel(1);
    EXPECT_FALSE(frame->canvas->get_gizmo());
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->canvas->get_gizmo() != nullptr; }, 10000));
}

TEST_F(MainFrameMouse, ClickSelectsCtrlClickRemovesAndTheBackgroundClears)
{
    // The centre pixel is on the box; pixel (4, 4) is background.
    const wxPoint on_box = at(width / 2, height / 2), off_box = at(4, 4);
    wxtest::click(frame->canvas, on_box);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{box});
    const auto step = frame->command_manager->peek_undo();
    ASSERT_TRUE(step) << "one undo step";
    wxtest::click(frame->canvas, on_box);
    // Same pointer: clicking an already selected box adds no undo step.
    EXPECT_EQ(frame->command_manager->peek_undo(), step) << "the same selection again records nothing";

    simulator.KeyDown(WXK_CONTROL);
    wxtest::click(frame->canvas, on_box);
    simulator.KeyUp(WXK_CONTROL);
    wxtest::pump(40);
    EXPECT_TRUE(manager.selection.empty()) << "Ctrl-click takes it out";

    wxtest::click(frame->canvas, on_box);
    ASSERT_EQ(manager.selection, scenix::path_node_set_t{box});
    wxtest::click(frame->canvas, off_box);
    EXPECT_TRUE(manager.selection.empty()) << "the background clears";

    // A release on the canvas after a press elsewhere (a library drag) selects nothing.
    wxtest::click(frame->canvas, on_box);
    ASSERT_EQ(manager.selection, scenix::path_node_set_t{box});
    // The manager now sees the last left press on the frame, not the canvas; the release is sent
    // by hand because a real click would press on the canvas first.
    manager.last_left_down_window = frame; // the press happened on another window
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(off_box);
    release.SetEventObject(frame->canvas);
    frame->canvas->GetEventHandler()->ProcessEvent(release);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{box});
}

TEST_F(MainFrameMouse, FocusPickSetsTheFocalDistanceInOneStep)
{
    wxtest::mouse_move(frame->canvas, at(width / 2, height / 2));
    // Enters the pick state and opens the tip window; the click only picks once the bubble is on
    // screen.
    frame->pick_focus_point();
    ASSERT_TRUE(std::dynamic_pointer_cast<app::pick_focus_point_ui_status_t>(frame->interaction));
    ASSERT_TRUE(frame->tip_window);
    bubble_shown();
    const scenix::map_ptr before = camera()->get_local_params();
    wxtest::click(frame->canvas, at(width / 2, height / 2));
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->is_idle() && !frame->tip_window; }));
    const plexo::any_map params = camera()->get_params()->get();
    ASSERT_TRUE(params.count(sp::_auto_focus_));
    EXPECT_FALSE(boost::any_cast<bool>(params.at(sp::_auto_focus_)));
    // Default -1 so a missing focal distance fails rather than passes.
    EXPECT_NEAR(scenix::get(params, sp::_focal_distance_, 0.f, -1.f), 10.f, 1e-3f) << "the box's face is 10 away";

    menu(wxID_UNDO);
    // Pointer equality: Undo puts back the very map held before the pick.
    EXPECT_EQ(camera()->get_local_params(), before) << "one undo step";

    // Over the background nothing is recorded.
    wxtest::mouse_move(frame->canvas, at(4, 4));
    // No surface under the pointer, so the camera's local params stay the same map.
    frame->pick_focus_at_pointer();
    EXPECT_EQ(camera()->get_local_params(), before);
}

// The pointer moved by the display's input simulator: the hint follows it, centred 20 pixels
// below, stays whole on the screen at its corner, and stays put once no focus pick runs.
TEST_F(MainFrameMouse, FocusPickHintFollowsThePointerAndStaysOnScreen)
{
    frame->pick_focus_point();
    bubble_shown();
    app::TipWindow* tip = frame->tip_window;
    const wxSize size = tip->GetSize();
    // The geometry of display 0, where the simulator moves the pointer.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    ASSERT_GT(size.x, 0);
    ASSERT_GT(size.y, 0);
    const auto hint_after_move = [&](const wxPoint& pointer, const wxPoint& expected) {
        simulator.MouseMove(pointer);
        // The wait's result is ignored; the position is returned so a failing EXPECT_EQ prints
        // where the bubble actually stopped.
        wxtest::wait_until([&] { return tip->GetScreenPosition() == expected; }, 3000);
        return tip->GetScreenPosition();
    };

    // Centred 20 pixels below: a 200 by 40 bubble at pointer (600, 400) sits at (500, 420).
    const auto below = [&](const wxPoint& pointer) { return wxPoint(pointer.x - size.x / 2, pointer.y + 20); };
    const wxPoint middle(screen.x + 600, screen.y + 400), other(screen.x + 300, screen.y + 200);
    EXPECT_EQ(hint_after_move(middle, below(middle)), below(middle));
    EXPECT_EQ(hint_after_move(other, below(other)), below(other));
    // At the bottom right corner the bubble ends at the screen's right edge, above the pointer.
    const wxPoint corner(screen.GetRight(), screen.GetBottom());
    // GetRight is the last pixel column, so + 1 - size.x ends the bubble exactly at the screen
    // edge; vertically it flips to 20 pixels above the pointer.
    const wxPoint kept(screen.GetRight() + 1 - size.x, corner.y - 20 - size.y);
    EXPECT_EQ(hint_after_move(corner, kept), kept);
    EXPECT_TRUE(screen.Contains(tip->GetScreenRect()));

    // Another state with the bubble still open: motion leaves it where it is.
    const std::shared_ptr<app::ui_status_t> picking = std::exchange(frame->interaction, app::idle_ui_status_t::create());
    simulator.MouseMove(middle);
    wxtest::pump(300);
    EXPECT_EQ(tip->GetScreenPosition(), kept);
    frame->interaction = picking;

    tip->dismiss();
    EXPECT_TRUE(wxtest::wait_until([&] { return frame->is_idle() && !frame->tip_window; }));
}

TEST_F(MainFrameMouse, ALockedCameraAsksAndDoesNotMove)
{
    // A real editor is attached to the manager for this test and destroyed after the manager lets
    // go of it.
    auto* editor = new app::Editor(frame, &manager, "Editor", wxPoint(940, 20), wxSize(300, 400), wxDEFAULT_FRAME_STYLE);
    manager.editor = editor;
    // Locks the camera through a camera-param command, then waits for the pass the change starts.
    set_camera_param(sp::_locked_, true);
    wait_for_pass();
    const scenix::map_ptr placed = camera_transform()->get_transform_params();

    simulator.KeyDown(WXK_CONTROL);
    wait_for_pass();
    wxtest::mouse_down(frame->canvas, at(width / 4, height / 2));
    move_applied(width / 2, height / 2);
    move_applied(width * 3 / 4, height / 2);
    wxtest::mouse_up(frame->canvas, at(width * 3 / 4, height / 2));
    simulator.KeyUp(WXK_CONTROL);
    wxtest::pump(40);
    // Wheel and both zoom commands each meet the lock too; every question is answered No.
    wheel(1);
    menu(app::command_id::zoom_extents);
    menu(app::command_id::zoom_extents_selected);
    EXPECT_EQ(camera_transform()->get_transform_params(), placed) << "Ctrl-drag, wheel and Zoom Extents leave it";
    EXPECT_TRUE(frame->is_idle());
    // At least one question, each with exactly this text.
    ASSERT_FALSE(questions.empty());
    for (const std::string& question : questions)
        EXPECT_EQ(question, "The camera is locked. Unlock?");
    EXPECT_TRUE(manager.is_current_sensor_locked()) << "No keeps the lock";

    // Yes unlocks (one undo step) but still drops the zoom that asked.
    answer = wxYES;
    menu(app::command_id::zoom_extents);
    EXPECT_FALSE(manager.is_current_sensor_locked());
    EXPECT_EQ(camera_transform()->get_transform_params(), placed);
    // The second zoom finds the camera unlocked and changes its transform.
    menu(app::command_id::zoom_extents);
    EXPECT_NE(camera_transform()->get_transform_params(), placed) << "unlocked, it zooms";
    manager.editor = nullptr;
    wxtest::destroy_now(editor);
}

TEST_F(MainFrameMouse, AClickAtTheImageCentreIsItsCentrePixel)
{
    // At GDK_SCALE=2 the image is in physical pixels and window positions are half of them.
    const char* scale = std::getenv("GDK_SCALE");
    // Expects a scale of 2 only when GDK_SCALE is exactly "2", otherwise 1.
    EXPECT_EQ(frame->canvas->GetContentScaleFactor(), scale && std::string(scale) == "2" ? 2.0 : 1.0);
    wxtest::click(frame->canvas, at(width / 2, height / 2));
    EXPECT_TRUE(frame->is_mouse_over_image());
    const wxPoint pixel = frame->window_to_image(frame->press_position);
    // A tolerance of 1 covers the flooring in at().
    EXPECT_NEAR(pixel.x, width / 2, 1);
    EXPECT_NEAR(pixel.y, height / 2, 1);
}

// The image rectangle's pixels as the canvas draws them (rows from the bottom).
std::vector<int> image_pixels(app::MainFrame& frame)
{
    int w = 0, h = 0;
    // draw_and_read fills w and h with the canvas size and returns packed RGB rows.
    const std::vector<unsigned char> rgb = frame.canvas->draw_and_read(w, h);
    const app::image_rect_t rect = frame.get_image_rect();
    std::vector<int> out;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(rgb[std::size_t(3 * (y * w + x) + c)]);
    return out;
}

TEST_F(MainFrameMouse, CtrlShiftPeriodDarkensTheImageForTheLightBoxesAndCommaRestoresIt)
{
    // The picture is read only once the render has paused, so sample noise does not change it
    // between reads.
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }, 60000));
    wxtest::pump(100);
    const std::vector<int> plain = image_pixels(*frame);
    ASSERT_FALSE(plain.empty());
    frame->Raise();
    // The frame is raised and the canvas focused so the simulated key goes to the canvas.
    frame->canvas->SetFocus();
    wxtest::pump(100);
    // GTK reports the period with Shift held as '>'.
    simulator.Char('.', wxMOD_CONTROL | wxMOD_SHIFT);
    // light_bvh appearing is the sign that the light boxes are shown.
    ASSERT_TRUE(wxtest::wait_until([&] { return bool(frame->light_bvh); }, 3000));
    const std::vector<int> dark = image_pixels(*frame);
    ASSERT_EQ(dark.size(), plain.size());
    // Judged where there is something to darken.
    std::size_t lit = 0, halved = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] >= 20) {
            ++lit;
            // A channel counts as halved when within 1 of half its plain value: plain 101 allows
            // 49 to 51.
            halved += std::abs(dark[i] - plain[i] / 2) <= 1;
        }
    // At least a tenth of the channels must be lit for the check to mean anything.
    ASSERT_GT(lit, plain.size() / 10);
    EXPECT_GT(halved, lit * 9 / 10) << "but for the light boxes' red and outlines";

    simulator.Char(',', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(wxtest::wait_until([&] { return !frame->light_bvh; }, 3000));
    // Exact equality: Ctrl+Shift+comma restores the plain image.
    EXPECT_EQ(image_pixels(*frame), plain);
}

// Closing the window (Ctrl+Q, Alt+F4 and SIGTERM all close it without a question that could
// be refused) while an interaction runs: it ends first, with everything it uses still there.
class MainFrameCloseMidInteraction : public MainFrameMouse, public testing::WithParamInterface<const char*> {
protected:
    // Puts the frame into the named state; an unknown name starts nothing. An ASSERT here only
    // returns from start, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void start(const std::string& state)
    {
        if (state == "gizmo move") {
            manager.set_selection({holder});
            frame->mark_mask_dirty();
            frame->update_selection_mask();
            settled_picture();
            // The same shaft point as the gizmo test, 1.2 gizmo scales along x.
            const app::gizmo_vec2_t shaft = frame->gizmo->project({float(1.2 * frame->gizmo->scale), 0.f, 0.f, 0.f});
            const double x = shaft[0] * width, y = shaft[1] * height;
            move_applied(x, y);
            wxtest::mouse_down(frame->canvas, at(x, y));
            move_applied(x + 1, y);
            move_applied(x + 30, y);
            ASSERT_TRUE(std::dynamic_pointer_cast<app::gizmo_ui_status_t>(frame->interaction));
        } else if (state == "orbit" || state == "pan") {
            simulator.KeyDown(WXK_CONTROL);
            if (state == "pan")
                simulator.KeyDown(WXK_SHIFT);
            wait_for_pass();
            wxtest::mouse_down(frame->canvas, at(width / 4, height / 2));
            move_applied(width / 2, height / 2);
            move_applied(width / 2 + 10, height / 2);
            ASSERT_TRUE(state == "pan" ? frame->is_panning() : frame->is_rotating());
        } else if (state == "library drag") {
            frame->start_library_drag(1, 2);
            ASSERT_TRUE(std::dynamic_pointer_cast<app::library_drag_ui_status_t>(frame->interaction));
        } else if (state == "focus pick") {
            wxtest::mouse_move(frame->canvas, at(width / 2, height / 2));
            frame->pick_focus_point();
            ASSERT_NO_FATAL_FAILURE(bubble_shown());
        }
    }
};

TEST_P(MainFrameCloseMidInteraction, EndsTheInteractionBeforeTheWindowGoes)
{
    const std::string state = GetParam();
    const scenix::map_ptr placed = holder->get_transform_params();
    ASSERT_NO_FATAL_FAILURE(start(state));
    // Kept in a local so the undo history can still be queried once the frame is gone.
    const plexo::iptr<command::i_command_manager_t> undo = frame->command_manager;
    const auto step_before = undo->peek_undo();

    // The weak reference turns null when the frame is destroyed, which is what the wait below
    // watches.
    wxWeakRef<wxFrame> alive(frame);
    frame->Close(true);
    EXPECT_TRUE(wxtest::wait_until([&] { return !alive; }));
    // TearDown then passes null to destroy_now instead of the destroyed frame.
    frame = nullptr;
    // A button release after the window is gone, so no press outlives the test.
    simulator.MouseUp();
    wxtest::pump(40);

    // Only the gizmo move changes the document and records a step; orbit and pan move the camera
    // without recording, and the others change nothing.
    if (state == "gizmo move") {
        EXPECT_NE(holder->get_transform_params(), placed);
        EXPECT_NE(undo->peek_undo(), step_before) << "the drag's undo step is recorded";
    } else {
        EXPECT_EQ(undo->peek_undo(), step_before) << "nothing to record";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryState, MainFrameCloseMidInteraction,
                         testing::Values("gizmo move", "orbit", "pan", "library drag", "focus pick"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // gtest test names may not contain spaces, so "gizmo move" becomes
                             // "gizmo_move".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
