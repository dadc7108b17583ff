// The environment, background and camera pages in the real Editor under the real main
// window with a real renderer (albedo, 64 x 48): their edits go through the main window's
// entry points as live steps and one recorded undo step; boxes and file dialogs are
// answered through their seams.

#include "app/editor/bkg_editor_page.h"
#include "app/editor/cam_editor_page.h"
#include "app/editor/editor.h"
#include "app/editor/env_editor_page.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/camera/camera_scene_edit.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/log/flog_stream.h"
#include "app/editor/bool_param.h"
#include "app/editor/color_param.h"
#include "app/editor/float_param.h"
#include "app/editor/string_param.h"
#include "app/main_frame/main_frame.h"
#include "app/ui/file_chooser.h"
#include "app/ui/opt_out_box.h"
#include "editor_test_support.h"
#include "../main_frame/main_frame_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "scenix/camera_scenes.h"
#include "scenix/commands.h"
#include "scenix/lookup.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

namespace dk = app::document_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
namespace fs = std::filesystem;
using scenix::math::vec3f;

// Drops the last element of a non-empty path, giving the path of the camera's transform node.
scenix::path_t without_camera(scenix::path_t path)
{
    path.pop_back();
    return path;
}

// Puts the real Editor under the real main window with an albedo renderer at 64 x 48 and a sphere
// at the centre. It counts render passes and keeps a picture of each render at a fixed pass. It
// logs the flags of every command run through the command manager, and answers message boxes,
// opt-out boxes and file choosers through handlers that log each request and return values the
// tests set.
class EditorPages : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        // Each box is logged as caption, colon, message and answered with answer, so the tests
        // compare whole strings such as the warnings.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.push_back(caption + ": " + message);
            return answer;
        });
        // Returning tick_opt_out stands for the user ticking the box's opt-out.
        previous_opt_out = app::set_opt_out_box_handler([this](const app::opt_out_box_t& box) {
            opt_out_boxes.push_back(box.message);
            return tick_opt_out;
        });
        // An empty chosen stands for a cancelled file dialog.
        previous_chooser = app::set_file_chooser([this](const app::file_request_t& request) -> std::optional<wxString> {
            requests.push_back(request);
            return chosen;
        });
        ASSERT_NO_FATAL_FAILURE(
            mwtest::show_main_frame(manager, frame, wxSize(800, 600), wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE | wxTAB_TRAVERSAL));
        frame->init({});
        ASSERT_TRUE(manager.renderer);

        const auto graph = manager.scene_graph;
        // The default camera; .second is the camera node and .first its transform.
        camera = scenix::find_camera_by_name(graph, "Perspective").second;
        ASSERT_TRUE(camera);
        // The ball and the renderer settings are changed while the renderer is locked, and
        // unlocking hands them to it together.
        manager.renderer->lock();
        const auto group = scenix::create_transform_path_node(graph, graph->get_root_path(),
                                                              {{sp::_name_, std::string("Ball")}}, {}, 1, 0, 0);
        graph->add_path_nodes({group});
        // Radius 200 in front of the camera, with no specular layer, so the albedo render shows
        // the base colour at the centre.
        graph->add_path_nodes({scenix::create_sphere_path_node(
            graph, group->get_path(), {{sp::_radius_, 200.0f}},
            {{sp::_type_, sp::_principled_},
             {sp::_front_, plexo::any_map{{sp::_basecolor_, vec3f(0.8f, 0.8f, 0.8f)}, {sp::_specular_, 0.0f}}}})});
        // At 64 x 48 the centre pixel is row 24, column 32, so its index is 24 * 64 + 32 = 1568.
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                                   {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        manager.renderer->unlock({}, true);
        // Runs once per render pass. The buffer is copied only at compared_spp, so each render
        // that reaches that pass adds one picture, and pictures[n] is the render after the first
        // n. The buffer lock and the passes lock are never held together.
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
                ++passes;
                if (!pixels.empty())
                    pictures.push_back(std::move(pixels));
                return true;
            });
        // Runs before each execute, undo and redo, so executed shows how many commands an edit ran
        // and with which flags; tests clear it first.
        manager.command_manager->add_before_any(
            [this](const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>&) {
                executed.push_back(edtest::flags_of(command));
            });

        editor = new app::Editor(frame, &manager, "Editor", wxPoint(840, 20), wxSize(360, 700),
                                 wxDEFAULT_FRAME_STYLE | wxBORDER_SIMPLE);
        manager.editor = editor;
        // The Editor's pages 1 to 3 are the environment, background and camera pages; if any cast
        // gives null the assert stops the test.
        env = dynamic_cast<app::EnvEditorPage*>(editor->pages[1]);
        bkg = dynamic_cast<app::BkgEditorPage*>(editor->pages[2]);
        cam = dynamic_cast<app::CamEditorPage*>(editor->pages[3]);
        ASSERT_TRUE(env && bkg && cam);
        editor->Show();
        // The camera page is made current and the test waits until it is on screen, so its
        // controls are laid out before input.
        editor->notebook->SetSelection(3);
        ASSERT_TRUE(wxtest::wait_until([&] { return cam->IsShownOnScreen(); }));
        editor->update_controls();
        wxtest::pump(100);
        // The undo top after setup: undo_all stops here, so the fixture's own changes stay.
        bottom = manager.command_manager->peek_undo();
    }
    void TearDown() override
    {
        if (manager.renderer)
            manager.renderer->remove_pass_observer(observer);
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        app::set_message_box_handler(previous_box);
        app::set_opt_out_box_handler(previous_opt_out);
        app::set_file_chooser(previous_chooser);
        app::flog.set_path({});
    }

    // Read under the lock the observer takes.
    std::size_t pass_count()
    {
        std::lock_guard lock(passes_mutex);
        return passes;
    }
    // The render buffer once rendering has settled after pass `since`: a later pass has come
    // and no other follows within half a second (the quality target pauses the renderer), so
    // two settled pictures of one scene are the same bit for bit.
    std::vector<vorta::render_buffer_t::pixel_t> settled_pixels(std::size_t since)
    {
        EXPECT_TRUE(wxtest::wait_until([&] { return pass_count() > since; }, 30000));
        for (std::size_t seen = 0; seen != pass_count();) {
            seen = pass_count();
            wxtest::pump(500);
        }
        // The main window's last pass, copied under the buffer's own lock.
        const auto buffer = frame->last_pass.buffer();
        std::lock_guard lock(buffer->mutex);
        return {buffer->pixels.begin(), buffer->pixels.end()};
    }
    std::size_t picture_count()
    {
        std::lock_guard lock(passes_mutex);
        return pictures.size();
    }
    // The render buffer of the render after the first `count` ones, at the compared pass:
    // renders of one scene are the same bit for bit there, however late each one paused.
    std::vector<vorta::render_buffer_t::pixel_t> picture_after(std::size_t count)
    {
        // If that render never reaches the compared pass, an empty vector is returned, so a
        // comparison fails instead of reading past the end.
        EXPECT_TRUE(wxtest::wait_until([&] { return picture_count() > count; }, 30000));
        std::lock_guard lock(passes_mutex);
        return pictures.size() > count ? pictures[count] : std::vector<vorta::render_buffer_t::pixel_t>{};
    }
    static bool same_pixels(const std::vector<vorta::render_buffer_t::pixel_t>& a,
                            const std::vector<vorta::render_buffer_t::pixel_t>& b)
    {
        // Compares sizes first so memcmp only reads inside both vectors; the comparison is byte by
        // byte.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    }
    // Undoes every step recorded since the fixture was made; answers how many there were.
    int undo_all()
    {
        int steps = 0;
        // Stops at bottom, at an empty undo stack, or after 100 steps. The pump lets the main
        // window handle each undo.
        while (manager.command_manager->peek_undo() && manager.command_manager->peek_undo() != bottom && steps < 100) {
            manager.command_manager->undo();
            ++steps;
        }
        wxtest::pump(50);
        return steps;
    }
    void undo()
    {
        manager.command_manager->undo();
        wxtest::pump(50);
    }
    // The environment light node, or null once its transform is removed; light_transform gives the
    // transform.
    scenix::path_node_ptr light() const { return scenix::find_light_by_type(manager.scene_graph, sp::_hdri_).second; }
    scenix::path_node_ptr light_transform() const
    {
        return scenix::find_light_by_type(manager.scene_graph, sp::_hdri_).first;
    }
    void set_light_params(plexo::any_map values)
    {
        // Replaces the light's local parameters directly, not through a command, so no undo step
        // is made; the rows then read the new values.
        light()->set_local_params(manager.scene_graph->make_params(std::move(values)));
        editor->update_controls();
    }
    float row_value(app::EditorPage* page, const plexo::ustring& name)
    {
        // Any page other than the environment and background pages reads the camera page's rows.
        // at throws for a missing row, and the cast takes the row to be a float row.
        const app::param_rows_t& rows = page == env   ? env->rows
                                        : page == bkg ? bkg->rows
                                                      : cam->rows;
        return std::static_pointer_cast<app::FloatParam>(rows.at(name))->GetValue();
    }
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::Editor* editor = nullptr;
    app::EnvEditorPage* env = nullptr;
    app::BkgEditorPage* bkg = nullptr;
    app::CamEditorPage* cam = nullptr;
    scenix::path_node_ptr camera;
    plexo::iptr<command::i_command_t> bottom;
    int observer = -1;
    std::mutex passes_mutex;
    std::size_t passes = 0;
    static constexpr float compared_spp = 32.0f;
    std::vector<std::vector<vorta::render_buffer_t::pixel_t>> pictures;
    std::vector<int> executed; // flags of every execute, undo and redo
    std::vector<wxString> boxes;
    std::vector<wxString> opt_out_boxes;
    std::vector<app::file_request_t> requests;
    std::optional<wxString> chosen;
    int answer = wxYES;
    bool tick_opt_out = false;
    app::message_box_handler_t previous_box;
    app::opt_out_box_handler_t previous_opt_out;
    app::file_chooser_t previous_chooser;
};

// ---- Environment ----

TEST_F(EditorPages, EnvironmentWithoutAnImageMapShowsOnlyTheNoEnvironmentText)
{
    // A new document's environment light has no image, so only the text shows.
    EXPECT_FALSE(env->shows_environment()) << "a new document's light has no image";
    EXPECT_TRUE(env->no_environment_text->IsShown());
    // An image given as a plain string is not shown as an environment; only a texture map counts.
    set_light_params({{sp::_image_, std::string("x.hdr")}});
    EXPECT_FALSE(env->shows_environment());
    // The handlers decline without a box and without an undo step when there is no environment to
    // edit.
    EXPECT_NO_THROW(EXPECT_FALSE(env->FloatParamChanged(nullptr, sp::_gain_, 2.0f, false)));
    EXPECT_NO_THROW(EXPECT_FALSE(env->FloatParamChanged(nullptr, sp::_gain_, 2.0f, true)));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);

    // An image map without gain and scale: the rows show 0 and white.
    set_light_params({{sp::_image_, plexo::any_map{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, std::string("x.hdr")}}}});
    EXPECT_TRUE(env->shows_environment());
    EXPECT_FALSE(env->no_environment_text->IsShown());
    EXPECT_EQ(row_value(env, sp::_gain_), 0.0f);
    EXPECT_EQ(std::static_pointer_cast<app::ColorParam>(env->rows.at(sp::_scale_))->GetValue(), app::colour3(1, 1, 1));
    // With an image the menu offers to change and remove it.
    const auto menu = env->make_environment_menu();
    EXPECT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(menu->GetLabelText(app::EnvEditorPage::change_environment_id()), "Change Environment");

    // Without an environment light at all the page shows the text and nothing throws.
    manager.scene_graph->remove_path_nodes({light_transform()});
    EXPECT_NO_THROW(editor->update_controls());
    EXPECT_FALSE(env->shows_environment());
    EXPECT_NO_THROW(EXPECT_FALSE(env->FloatParamChanged(nullptr, sp::_rotation_, 5.0f, false)));
}

TEST_F(EditorPages, RotationDragIsTwoExecutesAndOneRecordAboutTheUpAxisOnly)
{
    set_light_params({{sp::_image_, plexo::any_map{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, std::string("x.hdr")}}}});
    const auto transform = light_transform();
    const scenix::map_ptr before = manager.scene_graph->make_params(
        {{sp::_xform_type_, sp::_srt_}, {sp::_rotation_, vec3f(5, 7, 10)}, {sp::_scale_, vec3f(1, 1, 1)}});
    // A scale-rotate-translate transform with a rotation of 5, 7 and 10; the row shows only the
    // last component, 10.
    transform->set_transform_params(before);
    editor->update_controls();
    EXPECT_EQ(row_value(env, sp::_rotation_), 10.0f);

    executed.clear();
    EXPECT_TRUE(env->FloatParamChanged(nullptr, sp::_rotation_, 20.0f, false));
    EXPECT_TRUE(env->FloatParamChanged(nullptr, sp::_rotation_, 30.0f, false));
    EXPECT_TRUE(env->FloatParamChanged(nullptr, sp::_rotation_, 30.0f, true));
    // The two live steps execute; the final step executes nothing and only records.
    EXPECT_EQ(executed, (std::vector<int>{0x21, 0x21}));
    const plexo::any_map after = transform->get_transform_params()->get();
    // The edit writes 30 about the up axis and drops the 5 and 7 about the other axes.
    EXPECT_EQ(boost::any_cast<vec3f>(after.at(sp::_rotation_)), vec3f(0, 0, 30));
    EXPECT_EQ(boost::any_cast<plexo::ustring>(after.at(sp::_xform_type_)), sp::_srt_);
    EXPECT_EQ(edtest::flags_of(manager.command_manager->peek_undo()), 0x1223);

    EXPECT_EQ(undo_all(), 1);
    // One undo gives back the transform's parameters as they were.
    EXPECT_EQ(transform->get_transform_params(), before);
    editor->update_controls();
    EXPECT_EQ(row_value(env, sp::_rotation_), 10.0f);
}

TEST_F(EditorPages, RemoveEnvironmentThenUndoRestoresTheLightAndTheRender)
{
    set_light_params({{sp::_image_, plexo::any_map{{sp::_type_, sp::_env_texture_}, {sp::_file_path_, std::string("x.hdr")},
                                                   {sp::_gain_, 2.5f}}},
                      {sp::_inclination_, 12.0f}});
    const scenix::map_ptr light_params = light()->get_params();
    const scenix::path_t light_path = light()->get_path();
    // The first render's picture at the compared pass, to set against the picture after the undo.
    const auto picture = picture_after(0);
    // Waits for the first render to settle, so its passes are over before the removal.
    settled_pixels(0);

    wxCommandEvent event(wxEVT_MENU, app::EnvEditorPage::remove_environment_id());
    env->OnRemoveEnvironment(event);
    wxtest::pump(100);
    ASSERT_TRUE(light());
    // Removal puts a fresh light, without an image, at another path.
    EXPECT_NE(light()->get_path(), light_path);
    EXPECT_FALSE(env->shows_environment()) << "the fresh light has no image";

    // Lets the removal's render settle, so picture_count below already includes it.
    settled_pixels(0);
    // The undo's render is the next one, so its picture is pictures[undone].
    const std::size_t undone = picture_count();
    EXPECT_EQ(undo_all(), 1);
    ASSERT_TRUE(light());
    EXPECT_EQ(light()->get_path(), light_path);
    EXPECT_EQ(light()->get_params(), light_params);
    editor->update_controls();
    EXPECT_TRUE(env->shows_environment());
    EXPECT_EQ(row_value(env, sp::_gain_), 2.5f);
    // The render after the undo matches the first render bit for bit at the compared pass.
    EXPECT_TRUE(same_pixels(picture_after(undone), picture));
}

// ---- Background ----

TEST_F(EditorPages, BackgroundGainDragIsOneUndoStepAndRemoveUndoRestoresTheWholeMap)
{
    EXPECT_FALSE(bkg->shows_background());
    EXPECT_TRUE(bkg->no_background_text->IsShown());
    // With no background in the scene, the handler declines.
    EXPECT_FALSE(bkg->FloatParamChanged(nullptr, sp::_gain_, 2.0f, false));

    // The mapping entry plays no part in the row; it shows that undo restores the whole background
    // map.
    const plexo::any_map background{
        {sp::_image_, plexo::any_map{{sp::_type_, sp::_image_texture_}, {sp::_file_path_, std::string("b.png")},
                                     {sp::_gain_, 1.0f}}},
        {sp::_mapping_, std::string("kept")}};
    plexo::any_map params = manager.scene_graph->get_params()->get();
    params[sp::_background_] = background;
    // Set directly on the scene, not through a command, so it adds no undo step.
    manager.scene_graph->set_params(manager.scene_graph->make_params(params));
    editor->update_controls();
    ASSERT_TRUE(bkg->shows_background());
    EXPECT_EQ(row_value(bkg, sp::_gain_), 1.0f);
    EXPECT_EQ(std::static_pointer_cast<app::ColorParam>(bkg->rows.at(sp::_scale_))->GetValue(), app::colour3(1, 1, 1));

    const scenix::map_ptr before = manager.scene_graph->get_params();
    executed.clear();
    EXPECT_TRUE(bkg->FloatParamChanged(nullptr, sp::_gain_, 2.0f, false));
    EXPECT_TRUE(bkg->FloatParamChanged(nullptr, sp::_gain_, 3.0f, false));
    EXPECT_TRUE(bkg->FloatParamChanged(nullptr, sp::_gain_, 3.0f, true));
    // As on the environment page: two live executes with the same flags, then one recorded step.
    EXPECT_EQ(executed, (std::vector<int>{0x21, 0x21}));
    EXPECT_EQ(edtest::flags_of(manager.command_manager->peek_undo()), 0x1223);
    const auto& image = boost::any_cast<const plexo::any_map&>(
        boost::any_cast<const plexo::any_map&>(manager.scene_graph->get_params()->get().at(sp::_background_)).at(sp::_image_));
    EXPECT_EQ(boost::any_cast<float>(image.at(sp::_gain_)), 3.0f);
    EXPECT_EQ(undo_all(), 1);
    EXPECT_EQ(manager.scene_graph->get_params(), before);
    editor->update_controls();
    EXPECT_EQ(row_value(bkg, sp::_gain_), 1.0f);

    wxCommandEvent event(wxEVT_MENU, app::BkgEditorPage::remove_background_id());
    bkg->OnRemoveBackground(event);
    wxtest::pump(50);
    // Removing deletes the whole background entry, and one undo restores the scene's parameters as
    // before.
    EXPECT_EQ(manager.scene_graph->get_params()->get().count(sp::_background_), 0u);
    EXPECT_FALSE(bkg->shows_background());
    EXPECT_EQ(undo_all(), 1);
    EXPECT_EQ(manager.scene_graph->get_params(), before);
}

TEST_F(EditorPages, BackgroundImageShowsWhereCameraRaysEscape)
{
    // The default view: the ball fills the middle, the corners see what lies behind it.
    const auto without = settled_pixels(0);
    // The process id keeps the folders of simultaneous runs apart.
    const fs::path folder = fs::temp_directory_path() / ("lumivex-bkg-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    wxImage red(8, 8);
    red.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
    ASSERT_TRUE(red.SaveFile(wxString::FromUTF8((folder / "red.png").string()), wxBITMAP_TYPE_PNG));
    // A saved project inside the folder, so the chosen image lies inside it and passes the
    // unsaved-project check.
    frame->project_path = wxString::FromUTF8((folder / "p.lvx").string());
    manager.scene_graph->set_base_folder(folder);
    // The stubbed chooser returns this file when the page opens its dialog.
    chosen = wxString::FromUTF8((folder / "red.png").string());

    const std::size_t changed = pass_count();
    wxCommandEvent event(wxEVT_MENU, app::BkgEditorPage::change_background_id());
    bkg->OnChangeBackground(event);
    const auto with = settled_pixels(changed);
    EXPECT_TRUE(bkg->shows_background());
    ASSERT_EQ(with.size(), without.size());
    // Pixel 0 is the top-left corner, where camera rays miss the ball.
    const auto corner = with[0];
    EXPECT_FALSE(same_pixels({with[0]}, {without[0]})) << "the corner shows the background image";
    EXPECT_GT(corner[0], 0.9f) << "red";
    EXPECT_LT(corner[1], 0.1f);
    // The centre pixel, 24 * 64 + 32, lies on the ball, which hides the background there.
    const std::size_t middle = 24 * 64 + 32;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(with[middle][c], without[middle][c], 1e-4) << "the ball hides it";
    fs::remove_all(folder);
}

// ---- Choosing images, on both pages ----

TEST_F(EditorPages, ChoosingAnImageNeedsASavedProjectAndWarnsAboutPathsOutsideIt)
{
    const fs::path folder = fs::temp_directory_path() / ("lumivex-img-" + std::to_string(::getpid()));
    fs::create_directories(folder / "project");
    // Real pictures: a file that cannot be read is refused before the scene takes it.
    const fs::path sky = fs::path(LUMIVEX_BIN_DIR) / ".." / "res" / "images" / "default_env.hdr";
    fs::copy_file(sky, folder / "project" / "sky.hdr", fs::copy_options::overwrite_existing);
    fs::copy_file(sky, folder / "elsewhere.hdr", fs::copy_options::overwrite_existing);
    const fs::path log = folder / "log.txt";
    // Log lines go to this file, so each case can check what was logged.
    app::flog.set_path(log);
    const auto log_text = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // The stored image path of each page.
    const auto env_path = [&] {
        std::string path;
        scenix::get_texture_path(light()->get_params()->get(), sp::_image_, path);
        return path;
    };
    const auto bkg_path = [&] {
        std::string path;
        const auto& params = manager.scene_graph->get_params()->get();
        if (const auto it = params.find(sp::_background_); it != params.end())
            scenix::get_texture_path(boost::any_cast<const plexo::any_map&>(it->second), sp::_image_, path);
        return path;
    };
    struct page_t {
        const char* name;
        std::function<void()> choose;
        std::function<std::string()> stored;
    };
    const page_t pages[] = {
        {"environment", [&] { wxCommandEvent e; env->OnChangeEnvironment(e); }, env_path},
        {"background", [&] { wxCommandEvent e; bkg->OnChangeBackground(e); }, bkg_path},
    };
    for (const page_t& page : pages) {
        SCOPED_TRACE(page.name);
        // Erasing the setting makes each page start with the outside-path warning switched on.
        manager.settings.erase(app::settings_key::absolute_texture_path);
        fs::remove(log);
        boxes.clear();
        opt_out_boxes.clear();
        requests.clear();

        // Unsaved: the warning, no dialog, no command.
        const auto start = manager.command_manager->peek_undo();
        // An empty project path is the unsaved case: one box, no chooser request, no command.
        frame->project_path.clear();
        chosen = wxString::FromUTF8((folder / "project" / "sky.hdr").string());
        page.choose();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Warning: Please save the project first. Image paths are stored relative to the project's location.");
        EXPECT_TRUE(requests.empty());
        EXPECT_EQ(manager.command_manager->peek_undo(), start);

        // Inside the project folder: a relative path, no warning, no log.
        frame->project_path = wxString::FromUTF8((folder / "project" / "p.lvx").string());
        // With the project and the base folder in the same place, the stored path is relative to
        // it.
        manager.scene_graph->set_base_folder(folder / "project");
        page.choose();
        ASSERT_EQ(requests.size(), 1u);
        // The chooser's pattern lists the upper-case extension as well.
        EXPECT_TRUE(requests[0].wildcard.Contains("*.HDR")) << "upper-case patterns for the case-sensitive dialog";
        // Stored relative to the base folder: just the file name.
        EXPECT_EQ(page.stored(), "sky.hdr");
        EXPECT_TRUE(opt_out_boxes.empty());
        EXPECT_FALSE(fs::exists(log));
        EXPECT_EQ(edtest::flags_of(manager.command_manager->peek_undo()), 0x1223);

        // Outside: the warning, the log lines, the absolute path stored.
        const std::string outside = (folder / "elsewhere.hdr").string();
        chosen = wxString::FromUTF8(outside);
        page.choose();
        EXPECT_EQ(opt_out_boxes.size(), 1u);
        // A file outside the project folder is stored by its full path.
        EXPECT_EQ(page.stored(), outside);
        EXPECT_NE(log_text().find("Absolute image path: " + outside + "\nResource paths:\n"), std::string::npos);
        // The outside-path warning sets the setting to true when shown unticked.
        EXPECT_EQ(boost::any_cast<bool>(manager.settings.at(app::settings_key::absolute_texture_path)), true);

        // Ticked: the setting turns the warning off; the log line still comes.
        tick_opt_out = true;
        page.choose();
        tick_opt_out = false;
        // Answering ticked sets the setting to false.
        EXPECT_EQ(boost::any_cast<bool>(manager.settings.at(app::settings_key::absolute_texture_path)), false);
        fs::remove(log);
        page.choose();
        // One box from the first outside choice and one from the ticked one; the choice after the
        // tick adds none.
        EXPECT_EQ(opt_out_boxes.size(), 2u);
        EXPECT_NE(log_text().find("Absolute image path: "), std::string::npos);

        // Cancel: nothing.
        const auto top = manager.command_manager->peek_undo();
        // An empty choice is a cancel: no step, and the stored path stays as before.
        chosen.reset();
        page.choose();
        EXPECT_EQ(manager.command_manager->peek_undo(), top);
        EXPECT_EQ(page.stored(), outside);
    }
    fs::remove_all(folder);
}

// A damaged picture (cut short, a chunk that claims more than the file holds, not a picture
// at all) chosen on either page: the reason is shown and logged, and the scene, its undo
// history and the project's modified mark stay as they were.
TEST_F(EditorPages, ADamagedImageIsRefusedWithItsReasonAndTheSceneStaysAsItWas)
{
    const fs::path folder = fs::temp_directory_path() / ("lumivex-bad-img-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path log = folder / "log.txt";
    app::flog.set_path(log);
    const fs::path sky = fs::path(LUMIVEX_BIN_DIR) / ".." / "res" / "images" / "default_env.hdr";
    const fs::path cut = folder / "cut.hdr";
    fs::copy_file(sky, cut);
    // Half the file: a picture cut short.
    fs::resize_file(cut, fs::file_size(sky) / 2);
    // A PNG signature and header, then a text chunk that claims 1.5 GB.
    const fs::path chunk = folder / "chunk.png";
    {
        std::ofstream png(chunk, std::ios::binary);
        png << std::string("\x89PNG\r\n\x1a\n", 8) << std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 21)
            << std::string("\x90\x91\x68\x36", 4) << std::string("\x59\x68\x2f\x00tEXt", 8) << std::string(4096, 'a');
    }
    const fs::path text = folder / "notes.exr";
    // Plain text under a picture file's extension.
    std::ofstream(text) << "not a picture";

    // A saved project, so each choice passes the save check and reaches loading the image.
    frame->project_path = wxString::FromUTF8((folder / "p.lxp").string());
    manager.scene_graph->set_base_folder(folder);
    const struct {
        const char* name;
        std::function<void()> choose;
    } pages[] = {
        {"environment", [&] { wxCommandEvent e; env->OnChangeEnvironment(e); }},
        {"background", [&] { wxCommandEvent e; bkg->OnChangeBackground(e); }},
    };
    // Every page meets every damaged file; the trace names the pair if a check fails.
    for (const auto& page : pages)
        for (const fs::path& bad : {cut, chunk, text}) {
            SCOPED_TRACE(std::string(page.name) + " " + bad.filename().string());
            boxes.clear();
            fs::remove(log);
            const auto top = manager.command_manager->peek_undo();
            const plexo::any_map scene = manager.scene_graph->get_params()->get();
            const auto light_params = light()->get_params();
            // Cleared before each choice, so the check sees only what this choice did.
            frame->modified = false;
            chosen = wxString::FromUTF8(bad.string());
            page.choose();
            ASSERT_EQ(boxes.size(), 1u);
            // The box names the file and the reason.
            EXPECT_TRUE(boxes[0].Contains(wxString::FromUTF8(bad.string()))) << boxes[0];
            EXPECT_TRUE(boxes[0].Contains("cannot be read")) << boxes[0];
            std::ifstream in(log);
            std::stringstream logged;
            logged << in.rdbuf();
            EXPECT_NE(logged.str().find("Cannot use the image " + bad.string() + ": "), std::string::npos) << logged.str();
            // The refusal comes before any command: the undo top, the light, the background entry
            // and the modified mark are unchanged.
            EXPECT_EQ(manager.command_manager->peek_undo(), top) << "no command";
            EXPECT_EQ(light()->get_params(), light_params);
            EXPECT_EQ(manager.scene_graph->get_params()->get().count(sp::_background_), scene.count(sp::_background_));
            EXPECT_FALSE(frame->modified);
        }
    fs::remove_all(folder);
}

// ---- Camera parameters ----

TEST_F(EditorPages, FieldOfViewDragChangesTheRenderInOneUndoStepAndUndoGivesTheSamePicture)
{
    const auto before = picture_after(0);
    // Lets the first render settle, so its picture is counted before dragged is read.
    settled_pixels(0);
    const scenix::map_ptr local = camera->get_local_params();
    const std::size_t dragged = picture_count();
    executed.clear();
    for (float fov : {40.0f, 50.0f, 60.0f})
        EXPECT_TRUE(cam->FloatParamChanged(nullptr, sp::_fov_, fov, false));
    EXPECT_TRUE(cam->FloatParamChanged(nullptr, sp::_fov_, 60.0f, true));
    // Each live step executes once; these flags differ from the environment and background steps'.
    EXPECT_EQ(executed, (std::vector<int>{0x31, 0x31, 0x31}));
    EXPECT_EQ(scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f), 60.0f);
    // The drag's render differs from the first render.
    EXPECT_FALSE(same_pixels(picture_after(dragged), before)) << "a wider view shows the ball smaller";
    EXPECT_EQ(edtest::flags_of(manager.command_manager->peek_undo()), 0x1233);

    settled_pixels(0);
    const std::size_t undone = picture_count();
    EXPECT_EQ(undo_all(), 1);
    EXPECT_EQ(camera->get_local_params(), local);
    // After the undo the render matches the first picture bit for bit at the compared pass.
    EXPECT_TRUE(same_pixels(picture_after(undone), before));
}

TEST_F(EditorPages, LockedCameraAsksToUnlockAndDropsTheEdit)
{
    plexo::any_map values = camera->get_params()->get();
    values[sp::_locked_] = true;
    // Locks the camera by setting its parameters directly, with no undo step.
    camera->set_local_params(manager.scene_graph->make_params(values));
    editor->update_controls();
    // A locked camera keeps its rows; adding a scene is disabled.
    EXPECT_FALSE(cam->rows.at(sp::_fov_) == nullptr);
    EXPECT_FALSE(cam->add_scene_button->IsEnabled());

    answer = wxYES;
    executed.clear();
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 50.0f, false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning: The camera is locked. Unlock?");
    // Answering Yes runs exactly one command, the unlock, and the edit that asked is dropped.
    EXPECT_EQ(executed, (std::vector<int>{0x1200}));
    EXPECT_FALSE(manager.is_current_sensor_locked());
    EXPECT_EQ(scenix::get(camera->get_params(), sp::_fov_, 0.0f, 0.0f), 30.0f) << "the drag is not applied";
    wxtest::pump(100);
    // After the pump, the row shows the stored 30 again.
    EXPECT_EQ(row_value(cam, sp::_fov_), 30.0f);

    // Answered No: still locked, nothing runs.
    EXPECT_EQ(undo_all(), 1);
    EXPECT_TRUE(manager.is_current_sensor_locked());
    answer = wxNO;
    executed.clear();
    EXPECT_FALSE(cam->FloatParamChanged(nullptr, sp::_fov_, 50.0f, false));
    EXPECT_TRUE(executed.empty());
    EXPECT_TRUE(manager.is_current_sensor_locked());

    // The check other windows ask (the viewport's camera moves): the same question.
    answer = wxYES;
    boxes.clear();
    // The first check asks and unlocks but answers false, so the caller's move is dropped; the
    // second finds the camera unlocked and asks nothing.
    EXPECT_FALSE(cam->check_camera_modifiable(frame));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(manager.is_current_sensor_locked());
    EXPECT_TRUE(cam->check_camera_modifiable(frame));
    EXPECT_EQ(boxes.size(), 1u) << "an unlocked camera asks nothing";

    // The Editor's check, which the viewport's camera moves ask, is the page's.
    manager.command_manager->undo();
    ASSERT_TRUE(manager.is_current_sensor_locked());
    answer = wxYES;
    EXPECT_FALSE(editor->try_modify_camera(frame));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(manager.is_current_sensor_locked());
    EXPECT_TRUE(editor->try_modify_camera(frame));
}

// ---- Cameras ----

scenix::path_node_pair_t add_named_camera(const plexo::iptr<scenix::i_scenix_t>& graph, const std::string& name)
{
    // A look-at transform named after the camera plus Transform, aimed at the origin from 400,
    // 300, 200 with z up.
    const auto transform = scenix::create_transform_path_node(
        graph, graph->get_root_path(), {{sp::_name_, name + " Transform"}},
        {{sp::_xform_type_, sp::_lookat_}, {sp::_eye_, vec3f(400, 300, 200)}, {sp::_target_, vec3f(0, 0, 0)},
         {sp::_up_, vec3f(0, 0, 1)}},
        0, 1, 0);
    // The camera sits under the transform with a field of view of 45.
    const auto camera = scenix::create_camera_path_node(
        graph, transform->get_path(), {{sp::_name_, name}, {sp::_type_, sp::_perspective_}, {sp::_fov_, 45.0f}}, {});
    graph->add_path_nodes({transform, camera});
    // Transform first, camera second, like the lookup functions' pairs.
    return {transform, camera};
}

TEST_F(EditorPages, CameraChoiceRenameAndDelete)
{
    const auto& graph = manager.scene_graph;
    for (const char* name : {"b", "B", "a"})
        add_named_camera(graph, name);
    editor->update_controls();
    std::vector<wxString> listed;
    for (unsigned i = 0; i < cam->camera_choice->GetCount(); ++i)
        listed.push_back(cam->camera_choice->GetString(i));
    // The choice lists names in plain byte order, so capitals come first: B, Perspective, a, b.
    EXPECT_EQ(listed, (std::vector<wxString>{"B", "Perspective", "a", "b"}));
    EXPECT_EQ(cam->camera_choice->GetStringSelection(), "Perspective");

    // "Perspective" can neither be renamed nor deleted.
    const auto name_row = std::static_pointer_cast<app::StringParam>(cam->rows.at(sp::_name_));
    EXPECT_FALSE(name_row->field->IsEnabled());
    EXPECT_FALSE(cam->delete_button->IsEnabled());

    // Choosing "b" makes it current in one step.
    cam->camera_choice->SetSelection(3);
    wxCommandEvent choice(wxEVT_CHOICE);
    cam->OnCameraChoice(choice);
    wxtest::pump(50);
    // The current sensor is the chosen camera's transform path.
    ASSERT_EQ(manager.get_current_sensor_path().back(), plexo::ustring("b Transform"));
    EXPECT_TRUE(name_row->field->IsEnabled());
    EXPECT_TRUE(cam->delete_button->IsEnabled());

    // A taken name, and the camera's own name, are refused with the message.
    for (const char* taken : {"a", "b"}) {
        boxes.clear();
        EXPECT_FALSE(cam->StringParamChanged(nullptr, sp::_name_, taken));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Warning: There is already a camera with this name, please use a different name.");
    }
    // An empty name is ignored; the old one is shown again.
    boxes.clear();
    EXPECT_FALSE(cam->StringParamChanged(nullptr, sp::_name_, ""));
    EXPECT_TRUE(boxes.empty());
    // The empty name is dropped and the row shows the stored name again.
    EXPECT_EQ(name_row->GetValue(), "b");

    // A rename moves both paths and "current sensor" in one step.
    const auto top = manager.command_manager->peek_undo();
    EXPECT_TRUE(cam->StringParamChanged(nullptr, sp::_name_, "c"));
    wxtest::pump(50);
    scenix::path_t old_path = graph->get_root_path();
    old_path.push_back("b Transform");
    // The old transform path no longer finds a node.
    EXPECT_FALSE(scenix::find_path_node(graph, old_path));
    const scenix::path_t sensor = manager.get_current_sensor_path();
    ASSERT_EQ(sensor.back(), plexo::ustring("c Transform"));
    const auto renamed = scenix::find_child_path_node(graph, sensor);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->get_path().back(), plexo::ustring("c"));
    EXPECT_EQ(boost::any_cast<std::string>(renamed->get_params()->get().at(sp::_name_)), "c");
    // The rename keeps the camera's other parameters, such as its field of view of 45.
    EXPECT_EQ(scenix::get(renamed->get_params(), sp::_fov_, 0.0f, 0.0f), 45.0f);
    EXPECT_EQ(edtest::flags_of(manager.command_manager->peek_undo()), 0x1231);
    manager.command_manager->undo();
    // One undo goes back past the whole rename, current sensor included.
    EXPECT_EQ(manager.command_manager->peek_undo(), top) << "one step";
    EXPECT_EQ(manager.get_current_sensor_path().back(), plexo::ustring("b Transform"));
    // Redo brings c back, so the delete below removes it.
    manager.command_manager->redo();

    // Deleting it makes "Perspective" current.
    editor->update_controls();
    wxCommandEvent press(wxEVT_BUTTON);
    cam->OnDeleteCamera(press);
    wxtest::pump(50);
    // Deleting the current camera makes Perspective current when it exists.
    EXPECT_EQ(manager.get_current_sensor_path().back(), plexo::ustring("Perspective Transform"));
    EXPECT_FALSE(scenix::find_path_node(graph, sensor));
}

TEST_F(EditorPages, DeleteWithoutAPerspectiveCameraMakesTheFirstOtherCurrent)
{
    const auto& graph = manager.scene_graph;
    const auto [b_transform, b_camera] = add_named_camera(graph, "b");
    const auto [a_transform, a_camera] = add_named_camera(graph, "a");
    // A project whose default camera was renamed long ago.
    graph->remove_path_nodes({scenix::find_path_node(graph, without_camera(camera->get_path()))});
    manager.set_document_params({{dk::current_sensor, scenix::path_to_any_vector(b_transform->get_path())}});
    editor->update_controls();
    EXPECT_TRUE(cam->delete_button->IsEnabled());
    wxCommandEvent press(wxEVT_BUTTON);
    cam->OnDeleteCamera(press);
    wxtest::pump(50);
    // Without a Perspective camera, the one other camera, a, becomes current.
    EXPECT_EQ(manager.get_current_sensor_path(), a_transform->get_path());
    // The last camera cannot go.
    editor->update_controls();
    EXPECT_FALSE(cam->delete_button->IsEnabled());
    const auto top = manager.command_manager->peek_undo();
    // The handler called directly on the last camera runs no command, and the camera stays.
    cam->OnDeleteCamera(press);
    EXPECT_EQ(manager.command_manager->peek_undo(), top);
    EXPECT_TRUE(scenix::find_path_node(graph, a_camera->get_path()));
}

// ---- Scenes ----

TEST_F(EditorPages, SceneListEdits)
{
    const auto current_time = [&] { return manager.get_current_time(); };
    // A single scene is shown as an empty list; both durations start at 1.
    EXPECT_EQ(cam->scene_list->GetItemCount(), 0) << "one scene: an empty list";
    EXPECT_EQ(row_value(cam, sp::_scene_dt_), 1.0f);
    EXPECT_EQ(row_value(cam, sp::_transition_dt_), 1.0f);

    wxCommandEvent press(wxEVT_BUTTON);
    cam->OnAddScene(press);
    wxtest::pump(100);
    EXPECT_EQ(cam->scene_list->GetItemCount(), 2);
    EXPECT_EQ(cam->scene_list->GetSelectedRow(), 1);
    // Scene 0 starts at 0 and lasts 1, plus a transition of 1, so the added scene 1 starts at 2,
    // and current time moves there.
    EXPECT_EQ(current_time(), 2.0f);
    EXPECT_EQ(current_time(), scenix::camera_scene_time(camera, 1));
    EXPECT_EQ(scenix::camera_current_scene(camera), 1);

    // Down on the last scene and up on the first: no step.
    auto top = manager.command_manager->peek_undo();
    // Scene 1 is the last one, so moving it down makes no step.
    cam->OnSceneDown(press);
    EXPECT_EQ(manager.command_manager->peek_undo(), top);
    // A click on the current row: no step.
    cam->scene_list->SelectRow(1);
    // Applying the row that is already current makes no step.
    cam->apply_selected_scene();
    EXPECT_EQ(manager.command_manager->peek_undo(), top);
    // Another row: one step that moves "current time".
    cam->scene_list->SelectRow(0);
    // Row 0: one step, and current time moves to scene 0's start, 0.
    cam->apply_selected_scene();
    wxtest::pump(50);
    EXPECT_NE(manager.command_manager->peek_undo(), top);
    EXPECT_EQ(scenix::camera_current_scene(camera), 0);
    EXPECT_EQ(current_time(), 0.0f);
    top = manager.command_manager->peek_undo();
    // Scene 0 is the first, so moving it up makes no step.
    cam->OnSceneUp(press);
    EXPECT_EQ(manager.command_manager->peek_undo(), top);

    // Scene 0's Duration 1 -> 3 moves scene 1 to 4.
    EXPECT_TRUE(cam->FloatParamChanged(nullptr, sp::_scene_dt_, 2.0f, false));
    EXPECT_TRUE(cam->FloatParamChanged(nullptr, sp::_scene_dt_, 3.0f, false));
    EXPECT_TRUE(cam->FloatParamChanged(nullptr, sp::_scene_dt_, 3.0f, true));
    // Scene 0 now lasts 3, so scene 1 starts at 3 + 1 = 4.
    EXPECT_EQ(scenix::camera_scene_time(camera, 1), 4.0f);
    manager.command_manager->undo();
    // The two live steps and the final one undo together, back to 2.
    EXPECT_EQ(scenix::camera_scene_time(camera, 1), 2.0f) << "the drag was one step";
    manager.command_manager->redo();

    // Move down: the scenes swap and the moved one stays current.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const auto& s : app::camera_scene_entries(camera->get_params()->get()))
            out.push_back(boost::any_cast<std::string>(s.at(sp::_name_)));
        return out;
    };
    const auto before = names();
    cam->OnSceneDown(press);
    wxtest::pump(50);
    EXPECT_EQ(names(), (std::vector<std::string>{before[1], before[0]}));
    // The moved scene is now at index 1 and stays current, with current time at its start.
    EXPECT_EQ(scenix::camera_current_scene(camera), 1);
    EXPECT_EQ(current_time(), scenix::camera_scene_time(camera, 1));

    // Delete: the scene before becomes current; one scene left, the list is empty.
    cam->OnDeleteScene(press);
    wxtest::pump(50);
    // The scene before the deleted one becomes current, and with one scene left the list shows
    // nothing.
    EXPECT_EQ(names(), (std::vector<std::string>{before[1]}));
    EXPECT_EQ(scenix::camera_current_scene(camera), 0);
    EXPECT_EQ(current_time(), 0.0f);
    EXPECT_EQ(cam->scene_list->GetItemCount(), 0);
    top = manager.command_manager->peek_undo();
    cam->OnDeleteScene(press);
    // Deleting the only scene makes no step.
    EXPECT_EQ(manager.command_manager->peek_undo(), top) << "the only scene stays";
}

TEST_F(EditorPages, SceneRenameIsOneStepWithoutARenderRestart)
{
    wxCommandEvent press(wxEVT_BUTTON);
    cam->OnAddScene(press);
    wxtest::pump(100);
    ASSERT_EQ(cam->scene_list->GetItemCount(), 2);
    const auto top = manager.command_manager->peek_undo();
    wxDataViewEvent changed;
    // The present name: nothing.
    cam->OnSceneValueChanged(changed);
    EXPECT_EQ(manager.command_manager->peek_undo(), top);
    // The list's own value-changed event stores the edited text.
    executed.clear();
    // Editing row 1's first column sends the list's own value-changed event, which runs exactly
    // one command.
    cam->scene_list->SetTextValue("Closing shot", 1, 0);
    wxtest::pump(50);
    EXPECT_EQ(executed, (std::vector<int>{0x1200}));
    cam->OnSceneValueChanged(changed);
    // The handler again finds the stored name and runs nothing more.
    EXPECT_EQ(executed.size(), 1u) << "the stored name again: no command";
    const auto scenes = app::camera_scene_entries(camera->get_params()->get());
    EXPECT_EQ(boost::any_cast<std::string>(scenes.at(1).at(sp::_name_)), "Closing shot");
    manager.command_manager->undo();
    // The rename undoes in one step.
    EXPECT_EQ(manager.command_manager->peek_undo(), top);
}

} // namespace
