// The Editor under the real main window with a real renderer: a test page's rows hand their
// edits to the main window's entry points, which lock, unlock and restart the renderer per
// live step and record one undo step per gesture.

#include "app/editor/editor.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/main_frame/main_frame.h"
#include "editor_test_support.h"
#include "../main_frame/main_frame_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/lookup.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;

class EditorMainFrame : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        previous_handler = app::set_message_box_handler([](const wxString&, const wxString&, long) { return int(wxYES); });
        ASSERT_NO_FATAL_FAILURE(
            mwtest::show_main_frame(manager, frame, wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL));
        frame->init({});
        ASSERT_TRUE(manager.renderer);

        // A sphere in front of the default camera, rendered in albedo mode at 64 x 48.
        const auto graph = manager.scene_graph;
        camera = scenix::find_camera_by_name(graph, "Perspective").second;
        ASSERT_TRUE(camera);
        manager.renderer->lock();
        const auto group = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                              {{sp::_name_, std::string("Ball")}}, {}, 1, 0, 0);
        graph->add_path_nodes({group});
        sphere = scenix::create_sphere_path_node(
            graph, group->get_path(), {{sp::_radius_, 200.0f}},
            {{sp::_type_, sp::_principled_},
             // Without a specular layer the albedo is the base colour itself.
             {sp::_front_, plexo::any_map{{sp::_basecolor_, scenix::math::vec3f(0.8f, 0.8f, 0.8f)},
                                          {sp::_specular_, 0.0f}}}});
        graph->add_path_nodes({sphere});
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                                   {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        manager.renderer->unlock({}, true);
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats) {
                float spp = 0;
                {
                    std::lock_guard lock(stats->mutex);
                    spp = stats->samples_per_pixel;
                }
                std::vector<vorta::render_buffer_t::pixel_t> pixels;
                if (spp == compared_spp) {
                    std::lock_guard lock(buffer->mutex);
                    pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
                }
                std::lock_guard lock(passes_mutex);
                passes.push_back(spp);
                if (!pixels.empty())
                    pictures_at_compared_spp.push_back(std::move(pixels));
                return true;
            });
        ASSERT_TRUE(wxtest::wait_until([&] { return pass_count() >= 2; }, 30000));

        editor = new app::Editor(frame, &manager, "Editor", wxPoint(840, 20), wxSize(360, 400),
                                 wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE);
        manager.editor = editor;
        page = new edtest::test_page_t(editor->notebook, &manager, camera, sphere);
        editor->notebook->AddPage(page, "", true);
        editor->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return page->IsShownOnScreen(); }));
        wxtest::pump(200);
    }
    void TearDown() override
    {
        if (manager.renderer) {
            manager.renderer->remove_pass_observer(observer);
        }
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        app::set_message_box_handler(previous_handler);
    }

    std::size_t pass_count()
    {
        std::lock_guard lock(passes_mutex);
        return passes.size();
    }
    std::vector<float> passes_since(std::size_t first)
    {
        std::lock_guard lock(passes_mutex);
        return {passes.begin() + std::ptrdiff_t(std::min(first, passes.size())), passes.end()};
    }
    // The undo steps above `bottom`: undone one by one until it is on top again.
    int undo_steps_to(const plexo::iptr<command::i_command_t>& bottom)
    {
        int steps = 0;
        while (manager.command_manager->peek_undo() != bottom && steps < 100) {
            manager.command_manager->undo();
            ++steps;
        }
        return steps;
    }
    // The render buffer's linear pixels once rendering has settled after pass `since`: a
    // later pass has come and no other follows within half a second (the quality target
    // pauses the renderer), so two settled pictures of one scene are the same bit for bit.
    std::vector<vorta::render_buffer_t::pixel_t> settled_pixels(std::size_t since)
    {
        EXPECT_TRUE(wxtest::wait_until([&] { return pass_count() > since; }, 30000));
        for (std::size_t seen = 0; seen != pass_count();) {
            seen = pass_count();
            wxtest::pump(500);
        }
        const auto buffer = frame->last_pass.buffer();
        std::lock_guard lock(buffer->mutex);
        EXPECT_EQ(buffer->width, 64);
        EXPECT_EQ(buffer->height, 48);
        return {buffer->pixels.begin(), buffer->pixels.end()};
    }
    static vorta::render_buffer_t::pixel_t centre(const std::vector<vorta::render_buffer_t::pixel_t>& pixels)
    {
        return pixels[std::size_t(24 * 64 + 32)];
    }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Editor* editor = nullptr;
    edtest::test_page_t* page = nullptr;
    scenix::path_node_ptr camera;
    scenix::path_node_ptr sphere;
    int observer = -1;
    std::mutex passes_mutex;
    std::vector<float> passes;
    // The render buffer each time a render reached this many samples per pixel: renders of
    // one scene compared at the same pass, however late the pause at the quality target came.
    static constexpr float compared_spp = 32.0f;
    std::vector<std::vector<vorta::render_buffer_t::pixel_t>> pictures_at_compared_spp;
    app::message_box_handler_t previous_handler;
};

TEST_F(EditorMainFrame, FloatRowDragIsOneUndoStepAndRestartsEveryLiveStep)
{
    const scenix::map_ptr before = camera->get_local_params();
    const auto bottom = manager.command_manager->peek_undo();
    ZantorisWidgets::ZantoSlider* slider = page->fov->slider;
    const int y = slider->GetClientSize().y / 2;
    const int x0 = slider->value_to_pixel(slider->value);
    const std::size_t first = pass_count();
    wxtest::mouse_move(slider, wxPoint(x0, y));
    wxtest::mouse_down(slider, wxPoint(x0, y));
    for (int step = 1; step <= 4; ++step) {
        wxtest::mouse_move(slider, wxPoint(x0 + 12 * step, y));
        wxtest::pump(150);
    }
    wxtest::mouse_up(slider, wxPoint(x0 + 48, y));
    ASSERT_TRUE(wxtest::wait_until([&] { return manager.command_manager->peek_undo() != bottom; }));
    wxtest::pump(300);
    EXPECT_GT(scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f), 30.0f);

    // Every live step restarted the accumulation: the observer saw the one-pass count again.
    const std::vector<float> seen = passes_since(first);
    ASSERT_FALSE(seen.empty());
    const float one_pass = *std::min_element(seen.begin(), seen.end());
    const auto restarts = std::count(seen.begin(), seen.end(), one_pass);
    const auto live_steps = std::count(page->faces.begin(), page->faces.end(), nullptr) - 1; // less the final
    EXPECT_GE(live_steps, 2);
    EXPECT_GE(restarts, live_steps);

    EXPECT_EQ(undo_steps_to(bottom), 1) << "the whole drag is one undo step";
    EXPECT_TRUE(edtest::same_map(camera->get_local_params(), before));
}

TEST_F(EditorMainFrame, ColourRowEditReachesTheRenderBufferInOneUndoStep)
{
    app::ColorParam& row = *page->colour;
    const auto bottom = manager.command_manager->peek_undo();
    const vorta::render_buffer_t::pixel_t original = centre(settled_pixels(0));
    ASSERT_NEAR(original[0], 0.8f, 1e-4f) << "the sphere is at the centre of the picture";
    const auto open = [&] {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(row.swatch_panel);
        row.swatch_panel->ProcessWindowEvent(press);
        ASSERT_TRUE(row.popup->IsShown());
        wxtest::pump(100);
    };
    const auto close = [&] {
        wxActivateEvent lost(wxEVT_ACTIVATE, false, row.popup->GetId());
        lost.SetEventObject(row.popup);
        row.popup->ProcessWindowEvent(lost);
        wxtest::pump(100);
    };
    open();
    close();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "no pick, no undo step";

    const std::size_t before_pick = pass_count();
    open();
    app::ColorPanel* panel = row.popup->panel;
    panel->hex_field->ChangeValue("336699");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, panel->hex_field->GetId());
    enter.SetEventObject(panel->hex_field);
    panel->hex_field->ProcessWindowEvent(enter);
    close();
    const vorta::render_buffer_t::pixel_t edited = centre(settled_pixels(before_pick));
    EXPECT_NEAR(edited[0], 0.2f, 1e-4f);
    EXPECT_NEAR(edited[1], 0.4f, 1e-4f);
    EXPECT_NEAR(edited[2], 0.6f, 1e-4f);

    const std::size_t before_undo = pass_count();
    EXPECT_EQ(undo_steps_to(bottom), 1);
    const vorta::render_buffer_t::pixel_t restored = centre(settled_pixels(before_undo));
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(restored[c], original[c], 1e-5f) << "channel " << c;
    // The render after the undo starts as the first one did and draws the same samples: at
    // the same pass it is the same picture, bit for bit.
    std::lock_guard lock(passes_mutex);
    ASSERT_EQ(pictures_at_compared_spp.size(), 3u) << "the first render, the edit and the undo";
    const auto& first = pictures_at_compared_spp.front();
    const auto& undone = pictures_at_compared_spp.back();
    ASSERT_EQ(undone.size(), first.size());
    EXPECT_EQ(std::memcmp(undone.data(), first.data(), first.size() * sizeof(first[0])), 0);
}

// A slider drag whose first live step meets the long-render question: the question's box
// takes the mouse from the slider and runs its own event loop; the button comes up while
// the box shows or after it closed. The gesture ends exactly once either way.
TEST_F(EditorMainFrame, TheLongRenderQuestionDuringASliderDragEndsTheGestureExactlyOnce)
{
    struct row_t {
        const char* name;
        int answer;
        bool release_while_asking;
    } rows[] = {
        {"yes, released while the box shows", wxYES, true},
        {"yes, released after the box closed", wxYES, false},
        {"no, released after the box closed", wxNO, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }, 60000));
        // Two minutes of passes: the next restart asks.
        auto stats = std::make_shared<vorta::render_stats_t>();
        stats->total_time = 120'000'000'000;
        frame->last_pass.store(frame->last_pass.buffer(), stats);
        frame->restart_question_time = 0;
        int questions = 0;
        app::set_message_box_handler([&](const wxString&, const wxString&, long) {
            ++questions;
            // The box takes the pointer; its event loop runs while it shows.
            if (wxWindow* held = wxWindow::GetCapture()) {
                held->ReleaseMouse();
                wxMouseCaptureLostEvent lost(held->GetId());
                lost.SetEventObject(held);
                held->GetEventHandler()->ProcessEvent(lost);
            }
            if (row.release_while_asking)
                wxUIActionSimulator().MouseUp();
            wxtest::pump(150);
            return row.answer;
        });

        const float before = scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f);
        const auto bottom = manager.command_manager->peek_undo();
        ZantorisWidgets::ZantoSlider* slider = page->fov->slider;
        const int y = slider->GetClientSize().y / 2;
        const int x0 = slider->value_to_pixel(slider->value) + 2;
        wxtest::mouse_down(slider, wxPoint(x0, y));
        wxtest::mouse_move(slider, wxPoint(x0 + 30, y));
        ASSERT_TRUE(wxtest::wait_until([&] { return questions > 0; }));
        wxtest::pump(150);
        if (!row.release_while_asking)
            wxtest::mouse_up(slider, wxPoint(x0 - 40, y)); // far from where the drag reached
        wxtest::pump(300);

        EXPECT_EQ(questions, 1);
        EXPECT_FALSE(page->gesture.dragging()) << "the page's gesture is over";
        const float after = scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f);
        if (row.answer == wxYES) {
            EXPECT_GT(after, before + 5.0f) << "the value the drag reached, not the press position's";
            EXPECT_EQ(undo_steps_to(bottom), 1) << "recorded as one step";
            EXPECT_FLOAT_EQ(scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f), before);
        } else {
            EXPECT_FLOAT_EQ(after, before);
            EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "nothing recorded";
        }
        app::set_message_box_handler([](const wxString&, const wxString&, long) { return int(wxYES); });
        manager.renderer->resume();
    }
}

// Enter in an editor field commits the field and nothing else: the main window's assistant
// neither sends its question field's text nor stops.
TEST_F(EditorMainFrame, EnterInAnEditorFieldNeverReachesTheAssistant)
{
    ASSERT_TRUE(wxtest::wait_until([&] { return frame->helper_input->IsEnabled() && !frame->helper_running; }, 20000));
    frame->helper_input->ChangeValue("what is fog?");
    const std::string chat = frame->helper_html;

    wxtest::give_input_focus(page->fov->field);
    page->fov->field->SelectAll();
    wxtest::type_text("45");
    wxtest::press_key(WXK_RETURN);
    ASSERT_TRUE(wxtest::wait_until([&] { return scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f) == 45.0f; }));
    wxtest::pump(200);

    EXPECT_EQ(frame->helper_html, chat);
    EXPECT_EQ(frame->helper_input->GetValue(), "what is fog?");
    EXPECT_FALSE(frame->helper_running);
}

} // namespace
