// Tools > Render Animation on the real main window: a camera that holds, pans across a
// checker plane and holds again, rendered by the document's own albedo renderer to a video
// and to numbered images; the output folder handed to a stand-in xdg-open; outputs that
// cannot be written and frames that fail.

#include "app/main_frame/main_frame.h"

#include "app/animation/animation_preview_dialog.h"
#include "app/animation/render_animation_dialog.h"
#include "app/application/termination.h"
#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/render/preset_tables.h"
#include "app/core/scene_graph_test_support.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "app/ui/zanto_scroll_bar.h"
#include "app/viewport/image_layout.h"
#include "main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "render_api/render_stats.h"
#include "scenix/anim_channel.h"
#include "scenix/camera_scenes.h"
#include "scenix/lookup.h"

#include "support/recorded_message_boxes.h"
#include "support/screenshot.h"
#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace dk = app::document_key;
namespace vp = vorta::params;
using namespace graph_test;

// Animation frame size in pixels; at three bytes per pixel, one raw frame is 64 × 48 × 3 = 9216
// bytes.
constexpr int width = 64;
constexpr int height = 48;

// Output of a command line built only from the test's own plain temp paths.
std::string run_output(const std::string& command)
{
    std::string out;
    // Reads the command's whole standard output; if popen fails the result is empty, and the exit
    // status from pclose is not looked at.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

std::string read_file(const fs::path& file)
{
    // Binary mode keeps the bytes as they are, so two image files can be compared byte for byte; a
    // missing file reads as empty.
    std::ifstream in(file.string(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mean absolute difference of two RGB frames, per channel value.
double mean_difference(const std::string& a, const std::string& b)
{
    // b must be at least as long as a, since only a's length is walked. Bytes are read unsigned,
    // so 250 against 10 counts 240, and the sum is averaged over a.size().
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i])));
    return sum / double(a.size());
}

class MainFrameAnimation : public testing::Test {
protected:
    // Order matters: the temp folder and the xdg-open shim exist before PATH gets the folder's bin
    // in front, so any xdg-open the app starts is the shim recording into opened.txt. The renderer
    // is locked while the scene and document settings change and unlocked afterwards.
    void SetUp() override
    {
        mwtest::use_built_resources();
        // Renders can take long, so a modal dialog gets 120 s before the watchdog ends it.
        wxtest::set_modal_timeout(120000);
        folder = fs::temp_directory_path() / fs::unique_path("lumivex_anim_%%%%-%%%%");
        fs::create_directories(folder / "bin");
        mwtest::write_recording_opener(shim(), record());
        old_path = std::getenv("PATH");
        setenv("PATH", ((folder / "bin").string() + ":" + old_path).c_str(), 1);

        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        // Every message box is recorded into boxes and answered Yes; TearDown puts the previous
        // handler back.
        previous_boxes = test_support::record_message_boxes(boxes, wxYES);
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(800, 600)));
        frame->init({});
        ASSERT_TRUE(manager.renderer);

        manager.renderer->lock();
        add_checker_plane();
        add_walk_camera();
        // The document renders albedo at 64 × 48 with clamping 2, and the anim entries give the
        // dialog 64 × 48, quality 4 and 25 fps.
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_},
                                                                   {vp::_resolution_, scenix::math::vec2i(width, height)},
                                                                   {vp::_clamping_, 2.0f}}},
                                     {"anim resolution", scenix::math::vec<int, 2>(width, height)},
                                     {"anim quality", 4.0f},
                                     {"anim fps", 25.0f}});
        manager.renderer->unlock({}, true);
    }
    void TearDown() override
    {
        // Undoes SetUp in this order: the chooser and message box hooks, then the window if the
        // manager still knows it (a test may have closed it), then the renderer is stopped and
        // joined, then PATH is restored and the folder removed.
        app::set_file_chooser({});
        app::set_message_box_handler(previous_boxes);
        if (manager.main_frame)
            wxtest::destroy_now(frame);
        if (manager.renderer) {
            manager.renderer->stop();
            manager.renderer->join();
        }
        setenv("PATH", old_path.c_str(), 1);
        boost::system::error_code ec;
        fs::remove_all(folder, ec);
    }

    scenix::path_t sensor() const
    {
        // The current sensor is stored as a vector of any values and turned back into a path so it
        // can be compared.
        return scenix::any_vector_to_path(boost::any_cast<std::vector<boost::any>>(manager.document_settings.at(dk::current_sensor)));
    }
    fs::path shim() const { return folder / "bin" / "xdg-open"; }
    fs::path record() const { return folder / "opened.txt"; }

    // Black and white tiles of 2 × 2 units in the plane z = 0, x from -8 to 16.
    void add_checker_plane()
    {
        // 12 × 6 tiles of 2 units: x runs from -8 to -8 + 2 × 12 = 16 and y from -6 to 6. A tile
        // is light (0.9) when i + j is odd and near black (0.05) when it is even, so neighbours
        // always differ. Each box is 0.1 thick with its top at z = 0.
        const auto& graph = manager.scene_graph;
        add(graph, scenix::create_transform_path_node(graph, graph->get_root_path(), {{sp::_name_, std::string("Floor")}}, {}, 1, 0, 0));
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 6; ++j) {
                const float x = -8.0f + 2.0f * float(i), y = -6.0f + 2.0f * float(j);
                const float grey = (i + j) % 2 ? 0.9f : 0.05f;
                const std::string name = "Tile " + std::to_string(i) + " " + std::to_string(j);
                scenix::path_t at = graph->get_root_path();
                at.emplace_back("Floor");
                at.emplace_back(name);
                add_box(graph, at, {x, y, -0.1f}, {x + 2.0f, y + 2.0f, 0.0f},
                        {{sp::_type_, sp::_principled_},
                         {sp::_front_, plexo::any_map{{sp::_basecolor_, vec3f(grey, grey, grey)}, {sp::_specular_, 0.0f}}}});
            }
    }

    // "Walk": scene "Intro" (0.1 s) looking down at x = 0, a 0.18 s pan, scene "Pan" (0.1 s)
    // looking down at x = 5.
    void add_walk_camera()
    {
        // Each of the two scenes lasts 0.1 s with a 0.18 s transition, and the two look-at views
        // sit 10 units above x = 0 and x = 5, looking straight down. The same params feed both the
        // channel's spans and the camera node.
        const auto& graph = manager.scene_graph;
        std::vector<plexo::any_map> scenes;
        for (const char* name : {"Intro", "Pan"})
            scenes.push_back({{sp::_name_, std::string(name)}, {sp::_scene_dt_, 0.1f}, {sp::_transition_dt_, 0.18f}});
        const plexo::any_map params{{sp::_name_, std::string("Walk")}, {sp::_type_, sp::_perspective_}, {sp::_fov_, 30.f},
                                    {sp::_center_, vec2f(0.f, 0.f)}, {sp::_scale_, 1.f}, {sp::_scenes_, scenes}};
        std::vector<scenix::camera_view_t> views;
        for (float x : {0.0f, 5.0f})
            views.push_back({vec3f(x, 0.f, 10.f), vec3f(x, 0.f, 0.f), vec3f(0.f, 1.f, 0.f)});
        const auto channel = scenix::create_lookat_anim_channel(scenix::camera_scene_spans(params), views);
        // The camera hangs under a transform node whose xform is the animation channel, and both
        // nodes are added in one call.
        const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(), {{sp::_name_, std::string("Walk Transform")}},
                                                               {{sp::_xform_type_, sp::_anim_channel_}, {sp::_channel_, channel}}, 0, 1, 0);
        const auto camera = scenix::create_camera_path_node(graph, holder->get_path(), params, {});
        graph->add_path_nodes({holder, camera});
        walk_camera = camera->get_path();
    }

    // Tools > Render Animation; `in_dialog` runs inside the animation dialog, which is then
    // closed.
    void render_animation(const std::function<void(app::RenderAnimationDialog&)>& in_dialog)
    {
        // The menu command opens a blocking modal dialog, so the answer is queued first. It checks
        // that the frame is in the rendering-animation state while the dialog is up, runs
        // in_dialog and cancels the dialog; afterwards the frame must be idle again.
        bool shown = false;
        wxtest::answer_next_modal([&](wxDialog& shown_dialog) {
            shown = true;
            auto* dialog = dynamic_cast<app::RenderAnimationDialog*>(&shown_dialog);
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dynamic_cast<app::rendering_animation_ui_status_t*>(frame->interaction.get()));
            in_dialog(*dialog);
            dialog->EndModal(wxID_CANCEL);
        }, 60000);
        wxCommandEvent event(wxEVT_MENU, app::command_id::render_animation);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dynamic_cast<app::idle_ui_status_t*>(frame->interaction.get())) << "back to idle";
    }

    // Presses Render with the save dialog answering `file`.
    void press_render(app::RenderAnimationDialog& dialog, const fs::path& file)
    {
        // Every request the save dialog gets is kept in requests, so tests can check its title,
        // default name and wildcard.
        app::set_file_chooser([this, file](const app::file_request_t& request) -> std::optional<wxString> {
            requests.push_back(request);
            return wxString::FromUTF8(file.string());
        });
        // The button event is processed synchronously, so this returns after the Render handler
        // returns.
        wxCommandEvent press(wxEVT_BUTTON, dialog.render_button->GetId());
        press.SetEventObject(dialog.render_button);
        dialog.render_button->ProcessWindowEvent(press);
    }

    // The arguments xdg-open was started with, once per call ("count\narg\n…").
    std::string opened(bool wait = true)
    {
        // The shim writes the record file when it runs, so this waits up to 10 s for it; with wait
        // false, the current contents are read at once, empty if there is no file.
        if (wait)
            wxtest::wait_until([&] { return fs::exists(record()); }, 10000);
        return read_file(record());
    }

    fs::path folder;
    std::string old_path;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    scenix::path_t walk_camera;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::vector<app::file_request_t> requests;
    app::message_box_handler_t previous_boxes;
};

TEST_F(MainFrameAnimation, AVideoHoldsPansAndHoldsAndTheFolderIsOpenedAsOneArgument)
{
    // A folder name with double and single quotes, a $(…) substitution and a ; must reach the
    // opener as exactly one argument, and neither x nor z may appear in the current directory
    // afterwards.
    const fs::path out = folder / "my \"renders\" 'v2' $(touch x); touch z";
    fs::create_directories(out);
    const scenix::path_t sensor_before = sensor();
    const float clamping_before =
        boost::any_cast<float>(boost::any_cast<const plexo::any_map&>(manager.document_settings.at(dk::renderer)).at(vp::_clamping_));
    // The final check can only show a restore if the clamping before differs from 4.
    ASSERT_NE(clamping_before, 4.0f) << "the render's clamping must differ to show the restore";
    render_animation([&](app::RenderAnimationDialog& dialog) {
        EXPECT_EQ(dialog.camera_choice->GetStringSelection(), "Walk");
        press_render(dialog, out / "walk.mp4");
    });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message, "Save video as...");
    EXPECT_EQ(requests[0].default_file, "anim.mp4");
    EXPECT_EQ(requests[0].wildcard, "Video (*.mp4)|*.mp4|Multiple JPEG Images (*.jpg)|*.jpg|Multiple PNG Images (*.png)|*.png"
                                    "|Multiple HDR Images (*.hdr)|*.hdr");
    EXPECT_TRUE(boxes.empty()) << boxes.front().first;
    EXPECT_EQ(opened(), "1\n" + out.string() + "\n");
    for (const char* planted : {"x", "z"})
        EXPECT_FALSE(fs::exists(fs::current_path() / planted)) << planted;

    // A plain name for the probes' command lines.
    const fs::path video = folder / "walk.mp4";
    // The output path holds single quotes, which would break the single-quoted shell commands
    // below, so they read the video through a symlink with a plain name.
    fs::create_symlink(out / "walk.mp4", video);
    std::map<std::string, std::string> fields;
    // ffprobe prints one key=value line per field, and count_frames makes it decode the stream so
    // that nb_read_frames is the real frame count.
    std::istringstream lines(run_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 '" +
                                        video.string() + "'"));
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    // The walk lasts 0.1 + 0.18 + 0.1 = 0.38 s; at 25 fps a frame falls every 0.04 s, at 0 through
    // 0.36, ten in all.
    EXPECT_EQ(fields["nb_read_frames"], "10");
    EXPECT_EQ(fields["width"], "64");
    EXPECT_EQ(fields["height"], "48");
    EXPECT_EQ(fields["r_frame_rate"], "25/1");

    // ffmpeg decodes every frame to raw RGB at 9216 bytes each, so ten frames make 92160 bytes.
    const std::string rgb = run_output("ffmpeg -v error -i '" + video.string() + "' -f rawvideo -pix_fmt rgb24 -");
    const size_t size = size_t(width) * height * 3;
    ASSERT_EQ(rgb.size(), 10 * size);
    auto frame_at = [&](int k) { return rgb.substr(size_t(k) * size, size); };
    // Frames 0 to 2 (0, 0.04 and 0.08 s) lie in the first 0.1 s hold and nearly match. Frames 3 to
    // 6 (0.12 to 0.24 s) lie in the pan ending at 0.28 s, and each one moves visibly. Frames 8 and
    // 9 (0.32 and 0.36 s) lie in the second hold. Frame 7, at the pan's end, is not checked.
    for (int k : {1, 2})
        EXPECT_LT(mean_difference(frame_at(k), frame_at(0)), 1.0) << "the hold, frame " << k;
    for (int k = 3; k <= 6; ++k)
        EXPECT_GT(mean_difference(frame_at(k), frame_at(k - 1)), 4.0) << "the pan, frame " << k;
    EXPECT_LT(mean_difference(frame_at(9), frame_at(8)), 1.0) << "the second hold";

    // Closing put the switched settings back.
    EXPECT_EQ(sensor(), sensor_before);
    EXPECT_EQ(boost::any_cast<bool>(manager.document_settings.at("motion blur")), false);
    const auto& renderer = boost::any_cast<const plexo::any_map&>(manager.document_settings.at(dk::renderer));
    EXPECT_EQ(boost::any_cast<float>(renderer.at(vp::_clamping_)), clamping_before);
}

TEST_F(MainFrameAnimation, ImagesAreNumberedFramesAndTheStillOnesAreTheSame)
{
    render_animation([&](app::RenderAnimationDialog& dialog) { press_render(dialog, folder / "walk.png"); });
    EXPECT_TRUE(boxes.empty()) << boxes.front().first;
    std::vector<std::string> files;
    // Numbering is zero-padded to four digits from 0; exactly ten files must exist and no
    // walk-0010.
    for (int k = 0; k < 10; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "walk-%04d.png", k);
        ASSERT_TRUE(fs::exists(folder / name)) << name;
        files.push_back(read_file(folder / name));
    }
    EXPECT_FALSE(fs::exists(folder / "walk-0010.png"));
    // PNG output is compared byte for byte: hold frames must be identical, while any two pan
    // frames must differ.
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
    for (int a = 3; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b)
            EXPECT_NE(files[a], files[b]) << a << " and " << b;
    // The opener gets the folder that holds the numbered images.
    EXPECT_EQ(opened(), "1\n" + folder.string() + "\n");
}

// A preview leaves the renderer running at the preview's time; the render's first frame
// must still show time 0 (and the hold that reuses it too).
TEST_F(MainFrameAnimation, AfterAPreviewTheFirstFramesShowTheirOwnTime)
{
    // The first render writes reference frames from a fresh renderer. A preview then plays past
    // the pan, and a second render of the same animation must give byte-identical frames at both
    // holds and in the pan.
    const fs::path reference = folder / "reference", after = folder / "after";
    fs::create_directories(reference);
    fs::create_directories(after);
    render_animation([&](app::RenderAnimationDialog& dialog) {
        press_render(dialog, reference / "walk.png");
        bool previewed = false;
        wxtest::answer_next_modal([&](wxDialog& preview) {
            previewed = true;
            wxtest::pump(600); // plays past the pan to the second hold
            preview.EndModal(wxID_CANCEL);
        });
        wxCommandEvent press(wxEVT_BUTTON, dialog.preview_button->GetId());
        press.SetEventObject(dialog.preview_button);
        dialog.preview_button->ProcessWindowEvent(press);
        EXPECT_TRUE(previewed);
        press_render(dialog, after / "walk.png");
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front().first;
    for (const char* name : {"walk-0000.png", "walk-0001.png", "walk-0002.png", "walk-0005.png", "walk-0009.png"}) {
        ASSERT_TRUE(fs::exists(after / name)) << name;
        EXPECT_EQ(read_file(after / name), read_file(reference / name)) << name;
    }
}

// The render and the preview show the animation's picture, smaller than the document's
// 1920 x 1080: whole and centred in the viewport as an image that needs no scroll bars,
// although the bars were planned and scrolled for the document's picture. Closing the
// dialog brings the bars back for that picture, planned afresh.
TEST_F(MainFrameAnimation, TheRenderAndThePreviewShowTheirPictureWholeAndCentred)
{
    // Picks the 1920 × 1080 preset from the resolution table and applies it, so the document's
    // picture needs scroll bars in the canvas.
    const app::resolution_t* full_hd = nullptr;
    for (const app::resolution_t& preset : app::render_resolutions)
        if (preset.width == 1920 && preset.height == 1080)
            full_hd = &preset;
    ASSERT_TRUE(full_hd);
    wxCommandEvent event;
    frame->OnResolution(event, full_hd);
    const auto shown = [&](wxWindow* bar) { return frame->viewport_grid->IsShown(bar); };
    const auto rect_of = [](const app::image_rect_t& r) { return std::make_tuple(r.x, r.y, r.width, r.height); };
    // Moves both thumbs off their centre, so that a centred thumb later shows the bars were
    // planned afresh rather than left as they were.
    const auto scroll_away = [&] {
        ASSERT_TRUE(shown(frame->horizontal_bar) && shown(frame->vertical_bar)) << "1920 x 1080 scrolls in the canvas";
        for (ZantorisWidgets::ZantoScrollBar* bar : {frame->horizontal_bar, frame->vertical_bar})
            bar->SetThumb(0, bar->thumb_range());
    };
    // Where the canvas places an animation frame that needs no scroll bars.
    const auto centred = [&] {
        const wxSize canvas = frame->canvas->gl_size();
        // Only the render and canvas sizes are set; the other layout inputs keep their defaults.
        app::image_layout_input_t unscrolled;
        unscrolled.render_width = width;
        unscrolled.render_height = height;
        unscrolled.canvas_width = canvas.x;
        unscrolled.canvas_height = canvas.y;
        return app::image_rect(unscrolled);
    };
    const auto expect_whole_and_centred = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(manager.renderer->get_resolution(), scenix::math::vec2i(width, height));
        EXPECT_FALSE(shown(frame->horizontal_bar));
        EXPECT_FALSE(shown(frame->vertical_bar));
        const wxSize canvas = frame->canvas->gl_size();
        const app::image_rect_t rect = frame->get_image_rect();
        EXPECT_EQ(rect_of(rect), rect_of(centred()));
        EXPECT_TRUE(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= canvas.x && rect.y + rect.height <= canvas.y)
            << "the picture at " << rect.x << ", " << rect.y << " leaves the " << canvas.x << " x " << canvas.y << " canvas";
    };
    // Shown for the document's picture again, the thumbs centred to within a track pixel.
    const auto expect_bars_planned_afresh = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(manager.renderer->get_resolution(), scenix::math::vec2i(1920, 1080));
        for (ZantorisWidgets::ZantoScrollBar* bar : {frame->horizontal_bar, frame->vertical_bar}) {
            EXPECT_TRUE(shown(bar));
            EXPECT_NEAR(bar->thumb_start() * bar->scale, bar->thumb_range() / 2, bar->scale + 1);
        }
    };

    // Both runs start from bars scrolled away: first a render, then a preview, each checked while
    // the dialog is open and again after it closes.
    scroll_away();
    render_animation([&](app::RenderAnimationDialog& dialog) {
        press_render(dialog, folder / "walk.png");
        expect_whole_and_centred("after the render, before the dialog closes");
    });
    ASSERT_TRUE(fs::exists(folder / "walk-0009.png"));
    expect_bars_planned_afresh("after the render");

    scroll_away();
    render_animation([&](app::RenderAnimationDialog& dialog) {
        // Out of the way of the screenshot.
        dialog.Move(-2000, -2000);
        bool previewed = false;
        wxtest::answer_next_modal([&](wxDialog& shown_preview) {
            previewed = true;
            auto& preview = dynamic_cast<app::AnimationPreviewDialog&>(shown_preview);
            preview.Move(-2000, -2000);
            // The canvas shows the preview once its picture width turns 64, and up to 30 s are
            // allowed for the first frame.
            EXPECT_TRUE(wxtest::wait_until([&] { return frame->picture().width == width; }, 30000)) << "no preview frame";
            expect_whole_and_centred("while the preview plays");
            // Paused, and the renderer at rest, so that the screen holds the window's picture.
            wxCommandEvent pause(wxEVT_BUTTON, preview.pause_button->GetId());
            pause.SetEventObject(preview.pause_button);
            preview.pause_button->ProcessWindowEvent(pause);
            manager.renderer->pause();
            EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused(); }));
            wxtest::pump(400);
            frame->canvas->Refresh();
            wxtest::pump(300);

            const app::canvas_picture_t picture = frame->picture();
            const wxImage shot = wxtest::screenshot();
            ASSERT_TRUE(shot.IsOk());
            ASSERT_EQ(picture.width, width);
            ASSERT_EQ(picture.height, height);
            const app::image_rect_t rect = centred();
            const wxRect canvas = frame->canvas->GetScreenRect();
            // image_rect counts y from the canvas bottom, so the top screen row is the GL height
            // minus the rect's upper edge. For a 500 pixel high canvas with rect.y 226, the top is
            // 500 - 226 - 48 = 226 pixels below the canvas's top.
            const int left = canvas.x + rect.x, top = canvas.y + frame->canvas->gl_size().y - rect.y - rect.height;
            // Each of the 64 × 48 pixels counts as wrong if it falls off the screenshot or if any
            // channel differs by more than 2 from the picture.
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const unsigned char* p = &picture.rgb[3 * (std::size_t(y) * width + x)];
                    const int sx = left + x, sy = top + y;
                    const bool on_screen = sx >= 0 && sy >= 0 && sx < shot.GetWidth() && sy < shot.GetHeight();
                    wrong += !on_screen || std::abs(shot.GetRed(sx, sy) - p[0]) > 2 ||
                             std::abs(shot.GetGreen(sx, sy) - p[1]) > 2 || std::abs(shot.GetBlue(sx, sy) - p[2]) > 2;
                }
            EXPECT_EQ(wrong, 0) << "preview pixels not at their place";
            preview.EndModal(wxID_CANCEL);
        });
        wxCommandEvent press(wxEVT_BUTTON, dialog.preview_button->GetId());
        press.SetEventObject(dialog.preview_button);
        dialog.preview_button->ProcessWindowEvent(press);
        EXPECT_TRUE(previewed);
    });
    expect_bars_planned_afresh("after the preview");
}

// A new document names no quality: the renderer's own applies. Whatever the dialog did,
// the viewport renders afterwards exactly as before.
TEST_F(MainFrameAnimation, TheRendererSettingsAfterTheDialogAreThoseBeforeIt)
{
    {
        // The fixture sets no quality in the renderer map, so the renderer's own quality is the
        // one in force, and it must come back after the dialog.
        const auto& renderer = boost::any_cast<const plexo::any_map&>(manager.document_settings.at(dk::renderer));
        ASSERT_EQ(renderer.count(vp::_quality_), 0u) << "the fixture's document must name no quality";
    }
    const int quality_before = manager.renderer->get_quality();
    ASSERT_NE(quality_before, 4) << "the animation's quality must differ";
    // A regular file named plain makes any output inside it unwritable, which gives the refused
    // outcome.
    std::ofstream((folder / "plain").string()) << "a file";
    struct outcome_t {
        const char* what;
        std::function<void(app::RenderAnimationDialog&)> in_dialog;
    };
    const outcome_t outcomes[] = {
        {"closed at once", [](app::RenderAnimationDialog&) {}},
        {"rendered", [&](app::RenderAnimationDialog& dialog) { press_render(dialog, folder / "walk.png"); }},
        {"output refused", [&](app::RenderAnimationDialog& dialog) { press_render(dialog, folder / "plain" / "walk.png"); }},
    };
    // For each outcome, quality and resolution must equal those before the dialog and clamping
    // must still be 2. If the document now names a quality, it must be the one in force.
    for (const outcome_t& outcome : outcomes) {
        SCOPED_TRACE(outcome.what);
        boxes.clear();
        render_animation(outcome.in_dialog);
        EXPECT_EQ(manager.renderer->get_quality(), quality_before);
        EXPECT_EQ(manager.renderer->get_resolution(), scenix::math::vec2i(width, height));
        const auto& renderer = boost::any_cast<const plexo::any_map&>(manager.document_settings.at(dk::renderer));
        const auto quality = renderer.find(vp::_quality_);
        if (quality != renderer.end()) {
            EXPECT_EQ(boost::any_cast<int>(quality->second), quality_before) << "the document says what is in force";
        }
        EXPECT_EQ(boost::any_cast<float>(renderer.at(vp::_clamping_)), 2.0f);
    }
}

TEST_F(MainFrameAnimation, AnOutputBelowAFileIsRefusedAndTheNextRenderWorks)
{
    // A video and an image output below a file must each raise one message box that names the full
    // path and says no directory. Neither may start the opener, and the renderer must stay paused.
    // A good path afterwards still renders all ten frames.
    std::ofstream((folder / "plain").string()) << "a file";
    const fs::path good = folder / "good";
    fs::create_directories(good);
    render_animation([&](app::RenderAnimationDialog& dialog) {
        for (const char* name : {"walk.mp4", "walk.png"}) {
            boxes.clear();
            press_render(dialog, folder / "plain" / "sub" / name);
            ASSERT_EQ(boxes.size(), 1u) << name;
            EXPECT_NE(boxes[0].first.find(wxString::FromUTF8((folder / "plain" / "sub" / name).string())), wxString::npos) << name;
            EXPECT_NE(boxes[0].first.find("no directory"), wxString::npos) << boxes[0].first;
        }
        wxtest::pump(300);
        EXPECT_FALSE(fs::exists(record())) << "no folder opened";
        EXPECT_TRUE(manager.renderer->is_paused()) << "nothing rendered";
        boxes.clear();
        press_render(dialog, good / "walk.png");
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(good / "walk-0000.png"));
    EXPECT_TRUE(fs::exists(good / "walk-0009.png"));
    EXPECT_TRUE(frame->IsShownOnScreen());
}

TEST_F(MainFrameAnimation, FailingFramesAreCountedAndTheOthersWritten)
{
    // The writer fails for frames 3 and 7 only and passes every other frame to the real writer.
    // One summary box must report 2 of 10 with the error text, and the other 8 files must exist.
    frame->animation_frame_writer = [](const fs::path& file, const gilext::any_image_view_t& image) {
        const std::string name = file.filename().string();
        if (name == "walk-0003.png" || name == "walk-0007.png")
            throw std::runtime_error("disk full");
        app::animation_frame_taker_t::write_image_file(file, image);
    };
    render_animation([&](app::RenderAnimationDialog& dialog) { press_render(dialog, folder / "walk.png"); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].first.StartsWith("2 of 10 frames could not be written.")) << boxes[0].first;
    EXPECT_NE(boxes[0].first.find("disk full"), wxString::npos);
    int written = 0;
    for (int k = 0; k < 10; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "walk-%04d.png", k);
        written += fs::exists(folder / name);
    }
    EXPECT_EQ(written, 8);
}

struct dragging_ui_status_t : app::ui_status_t {};

// A dialog that wrongly opened would stay open until the watchdog ends it and fails the test.
TEST_F(MainFrameAnimation, NothingHappensDuringADragOrWhenTheLongRenderQuestionIsDeclined)
{
    // A 3 s modal timeout makes a dialog that opened by mistake fail the test quickly.
    wxtest::set_modal_timeout(3000);
    // With an unknown interaction state such as this drag, the menu command must leave the state
    // as it was.
    frame->interaction = std::make_shared<dragging_ui_status_t>();
    const auto drag = frame->interaction;
    wxCommandEvent event(wxEVT_MENU, app::command_id::render_animation);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    EXPECT_EQ(frame->interaction, drag) << "the drag goes on";

    frame->interaction = std::make_shared<app::idle_ui_status_t>();
    const auto idle = frame->interaction;
    // The user has just declined the long-render question (an answer stands for a second).
    frame->restart_question_time = vorta::steady_now_ns();
    frame->restart_answer = wxNO;
    frame->ProcessWindowEvent(event);
    EXPECT_EQ(frame->interaction, idle);
}

// The main window's close stops the renderer; a dialog still open then must end all the
// same, at once, not wait for the stopped renderer to report a pause. Such a wait spins on
// this thread, where the modal watchdog cannot end the dialog.
TEST_F(MainFrameAnimation, TheDialogEndsWhenTheRendererWasStoppedUnderIt)
{
    // A 20 s limit ends the test if the dialog hangs; the dialog itself must end within 5 s of the
    // stop.
    wxtest::must_finish_within(20000, "the animation dialog did not end after the renderer stopped");
    std::chrono::steady_clock::time_point stopped;
    render_animation([&](app::RenderAnimationDialog&) {
        manager.renderer->stop();
        stopped = std::chrono::steady_clock::now();
    });
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5))
        << "the dialog waited for the stopped renderer";
}

// A termination signal while a frame renders: the render is cancelled, the dialog closes,
// and then the main window, within seconds.
TEST_F(MainFrameAnimation, ATerminationSignalEndsTheRenderThenTheDialogThenTheMainWindow)
{
    std::vector<std::string> steps;
    // The termination callback records its step and then force-closes the main window.
    app::termination_t end([&] {
        steps.push_back("closed");
        frame->Close(true);
    });
    // The outer answer takes the animation dialog. The inner one takes the next modal, shown while
    // frames render, and starts termination there. press_render returns only once the render has
    // ended, and then the dialog and the window close in that order.
    wxtest::answer_next_modal([&](wxDialog& shown) {
        auto& dialog = dynamic_cast<app::RenderAnimationDialog&>(shown);
        wxtest::answer_next_modal([&](wxDialog&) {
            steps.push_back("rendering");
            end.begin();
        }, 60000);
        press_render(dialog, folder / "walk.png");
        steps.push_back("render ended");
    }, 60000);
    wxCommandEvent event(wxEVT_MENU, app::command_id::render_animation);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    steps.push_back("dialog ended");
    EXPECT_TRUE(wxtest::wait_until([&] { return manager.main_frame == nullptr; }, 10000)) << "the main window is still open";
    EXPECT_EQ(steps, (std::vector<std::string>{"rendering", "render ended", "dialog ended", "closed"}));
    EXPECT_TRUE(manager.renderer->is_stopped());
}

} // namespace
