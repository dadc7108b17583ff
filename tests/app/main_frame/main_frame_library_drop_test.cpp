// Library materials dropped on the real main window's image, rendering albedo at 64 x 48:
// a drag from the library page released over a sphere gives it the file's material (one
// undo step brings the old pixels back), a file that is no material only says so, and the
// standard library's glass asks the user about its cost until told not to.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library_pages.h"
#include "app/library/library_test_support.h"
#include "app/library/material_file.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/ui/opt_out_box.h"
#include "main_frame_test_support.h"

#include "render_api/i_renderer.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/factory.h"
#include "scenix/params.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

namespace dk = app::document_key;
namespace key = app::path_key;
namespace sp = scenix::params;
namespace vp = vorta::params;
using scenix::math::vec3f;
using pixel_t = vorta::render_buffer_t::pixel_t;

// The renderer is set to this resolution, inner_pixels indexes with it, and settled_pixels checks
// the buffer against it.
constexpr int width = 64, height = 48;
const vec3f grey(0.8f, 0.8f, 0.8f);

// Without a specular layer a principled material's albedo is its base colour.
plexo::any_map diffuse(const vec3f& colour, const std::string& name)
{
    // Specular is 0 and the back side is empty, so the albedo pass shows exactly the base colour
    // (see the comment above).
    return {{sp::_type_, sp::_principled_},
            {sp::_name_, name},
            {sp::_two_sided_, false},
            {sp::_front_, plexo::any_map{{sp::_basecolor_, colour}, {sp::_specular_, 0.0f}}},
            {sp::_back_, plexo::any_map{}}};
}

// Only the first three channels are compared, each within 1e-4.
bool near(const pixel_t& p, const vec3f& c)
{
    return std::fabs(p[0] - c[0]) < 1e-4f && std::fabs(p[1] - c[1]) < 1e-4f && std::fabs(p[2] - c[2]) < 1e-4f;
}

// The pixels that pass `test` together with their four neighbours: away from the ball's
// outline, whose pixels mix ball and ground by however many samples the pass took.
template <class Test>
std::vector<std::size_t> inner_pixels(const std::vector<pixel_t>& picture, Test test)
{
    std::vector<std::size_t> out;
    // The loops skip the border rows and columns so that every neighbour index stays inside the
    // picture: at x = 1, y = 1, i = 65 and the neighbours are 64, 66, 1 and 129.
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            const std::size_t i = std::size_t(y * width + x);
            if (test(picture[i]) && test(picture[i - 1]) && test(picture[i + 1]) && test(picture[i - width]) && test(picture[i + width]))
                out.push_back(i);
        }
    return out;
}

// Returns how many of the listed pixels fail `test`. A result of 0 means every listed pixel
// passes, and an empty list also gives 0.
template <class Test>
int count_unlike(const std::vector<pixel_t>& picture, const std::vector<std::size_t>& where, Test test)
{
    int unlike = 0;
    for (std::size_t i : where)
        unlike += !test(picture[i]);
    return unlike;
}

class MainFrameLibraryDrop : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        // Instead of showing a dialog, each message is recorded and answered with OK, so nothing
        // blocks. TearDown puts the previous handler back.
        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString&, long) {
            messages.push_back(message);
            return int(wxOK);
        });
        // The opt-out box is recorded and answered with `tick`, which each test sets to decide
        // whether the user ticked the box.
        previous_opt_out = app::set_opt_out_box_handler([this](const app::opt_out_box_t& box) {
            warnings.push_back(box);
            return tick;
        });
        manager.history = std::make_shared<app::recent_files_t>();
        // Both libraries live in the temporary folder. The materials subfolder is named relative
        // to them, which is why the tests write files to paths like t /
        // "UserLibrary/Materials/Red.lxm".
        manager.folders.paths[key::std_lib] = (t / "StandardLibrary").string();
        manager.folders.paths[key::usr_lib] = (t / "UserLibrary").string();
        manager.folders.paths[key::mat] = "Materials";
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(800, 600)));
        // init is what creates the renderer that the next line requires.
        frame->init({});
        ASSERT_TRUE(manager.renderer);

        // One grey ball in the middle of the default camera's view.
        const auto graph = manager.scene_graph;
        // The scene graph is changed only between lock and unlock, so the renderer sees the ball,
        // its material and the 64 x 48 albedo settings together.
        manager.renderer->lock();
        // A transform named Ball at the origin holds a sphere of radius 100 with the grey
        // material.
        const auto holder = scenix::create_transform_path_node(graph, graph->get_root_path(), {{sp::_name_, std::string("Ball")}},
                                                               {{sp::_xform_type_, sp::_srt_}, {sp::_translation_, vec3f(0, 0, 0)}}, 1, 0, 0);
        graph->add_path_nodes({holder});
        sphere = scenix::create_sphere_path_node(graph, holder->get_path(), {{sp::_radius_, 100.0f}}, diffuse(grey, "Grey"));
        graph->add_path_nodes({sphere});
        manager.set_document_params(
            {{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(width, height)}}}});
        manager.renderer->unlock({}, true);
        // Passes may arrive from the render thread, so the counter is touched only under
        // passes_mutex, both here and in pass_count.
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>&, const std::shared_ptr<vorta::render_stats_t>&) {
                std::lock_guard lock(passes_mutex);
                ++passes;
                return true;
            });
        frame->update_scroll_bars();
        // The page is a child window of the frame, so destroying the frame destroys it too.
        page = new app::MatLibraryPage(frame, &manager);
        // Stands in for the library window, where the press that starts a drag happens.
        library = wxtest::make_frame(wxSize(100, 100), wxPoint(900, 40));
    }
    void TearDown() override
    {
        // The observer is removed before stopping, so the callback cannot touch the fixture's
        // counter while the renderer shuts down. Joining before the frames are destroyed leaves no
        // render thread running against them.
        if (manager.renderer) {
            manager.renderer->remove_pass_observer(observer);
            manager.renderer->stop();
            manager.renderer->join();
        }
        wxtest::destroy_now(library);
        wxtest::destroy_now(frame);
        // Restores the handlers that SetUp replaced, so later tests get the normal boxes.
        app::set_message_box_handler(previous_box);
        app::set_opt_out_box_handler(previous_opt_out);
    }

    std::size_t pass_count()
    {
        std::lock_guard lock(passes_mutex);
        return passes;
    }
    // The picture once passes after `since` have arrived and stopped coming.
    std::vector<pixel_t> settled_pixels(std::size_t since)
    {
        // First waits up to 30 s for at least one pass after `since`. Then it pumps 500 ms at a
        // time until a whole pump brings no new pass.
        EXPECT_TRUE(wxtest::wait_until([&] { return pass_count() > since; }, 30000));
        for (std::size_t seen = 0; seen != pass_count();) {
            seen = pass_count();
            wxtest::pump(500);
        }
        // The pixels are copied under the buffer's own mutex, so a later pass cannot change them
        // mid-copy.
        const auto buffer = frame->last_pass.buffer();
        std::lock_guard lock(buffer->mutex);
        EXPECT_EQ(buffer->width, width);
        EXPECT_EQ(buffer->height, height);
        return {buffer->pixels.begin(), buffer->pixels.end()};
    }
    // The canvas position (window units) of image pixel (x, y).
    wxPoint at(double x, double y) const
    {
        // The image position of the canvas origin is subtracted, then the result is divided by the
        // content scale. For example, with origin (-10, -4) and scale 2, pixel (32, 24) gives
        // window point (21, 14).
        const wxPoint origin = frame->window_to_image(wxPoint(0, 0));
        const double scale = frame->canvas->GetContentScaleFactor();
        return wxPoint(int(std::floor((x - origin.x) / scale)), int(std::floor((y - origin.y) / scale)));
    }

    std::filesystem::path material_file(const std::filesystem::path& file, const plexo::any_map& material)
    {
        // Creates any missing folders, then writes the material in binary through write_material.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        app::write_material(out, material);
        return file;
    }
    // Drags the file's item from the material page and lets go over image pixel (x, y),
    // through the display's pointer, as a user does: the button goes down in the library,
    // the main window takes over the drag, the button comes up over the image.
    void drop(const std::filesystem::path& file, int x = width / 2, int y = height / 2, app::LibraryPage* from = nullptr)
    {
        // Drops come from the material page unless another page is passed.
        if (!from)
            from = page;
        // The item is added to the page's thumbnail control, so the drag starts from an item the
        // page really shows.
        auto* item = new app::ImageThumbnailItem(wxString::FromUTF8(file.string()), "", "");
        from->get_thumbnail_ctrl()->AppendItem(item);
        wxtest::mouse_down(library, wxPoint(50, 50));
        frame->start_library_item_drag(from, item);
        ASSERT_FALSE(frame->is_idle());
        // Moving before releasing at the same point makes the release land over the image pixel
        // that was asked for.
        wxtest::mouse_move(frame->canvas, at(x, y));
        wxtest::mouse_up(frame->canvas, at(x, y));
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->is_idle(); })) << "the release ends the drag";
    }

    library_test::temp_folder_t t;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    app::MatLibraryPage* page = nullptr;
    wxFrame* library = nullptr;
    scenix::path_node_ptr sphere;
    // -1 means no observer has been registered yet.
    int observer = -1;
    std::mutex passes_mutex;
    std::size_t passes = 0;
    std::vector<wxString> messages;
    std::vector<app::opt_out_box_t> warnings;
    // This is what the opt-out handler answers. The glass test changes it before each drop.
    bool tick = false;
    app::message_box_handler_t previous_box;
    app::opt_out_box_handler_t previous_opt_out;
};

TEST_F(MainFrameLibraryDrop, AMaterialOnTheSphereSetsItsPixelsToTheBaseColourInOneUndoStep)
{
    // Waits for the first settled picture after SetUp.
    const std::vector<pixel_t> original = settled_pixels(0);
    // The ball is the set of interior pixels that are grey. The ground colour is taken from the
    // corner pixel, and off_ball is the set of interior pixels exactly equal to it.
    const std::vector<std::size_t> ball = inner_pixels(original, [](const pixel_t& p) { return near(p, grey); });
    const pixel_t ground = original[0];
    const std::vector<std::size_t> off_ball = inner_pixels(original, [&](const pixel_t& p) { return p == ground; });
    // These minimum sizes make sure the zero-count checks below cover real areas of the picture.
    ASSERT_GT(ball.size(), 100u) << "the ball fills the middle of the picture";
    ASSERT_GT(off_ball.size(), 1000u);
    // Remembers the top of the undo stack before the drop, so the test can tell whether commands
    // were added.
    const auto bottom = manager.command_manager->peek_undo();

    const vec3f red(0.9f, 0.2f, 0.1f);
    // Writing the file under the user library keeps it clear of the standard-glass warning.
    const auto file = material_file(t / "UserLibrary/Materials/Red.lxm", diffuse(red, "Red"));
    // Counting passes before the drop makes settled_pixels wait for a picture drawn after it.
    const std::size_t before = pass_count();
    drop(file);
    // On failure, the first recorded message is printed.
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? wxString() : messages.front());
    EXPECT_TRUE(warnings.empty());
    ASSERT_NE(manager.command_manager->peek_undo(), bottom);
    EXPECT_EQ(manager.selection, std::set<scenix::path_node_ptr>{sphere}) << "the target is selected";

    const std::vector<pixel_t> dropped = settled_pixels(before);
    EXPECT_EQ(count_unlike(dropped, ball, [&](const pixel_t& p) { return near(p, red); }), 0) << "ball pixels not in the file's base colour";
    EXPECT_EQ(count_unlike(dropped, off_ball, [&](const pixel_t& p) { return p == ground; }), 0) << "pixels off the ball changed";

    const std::size_t before_undo = pass_count();
    // A single undo bringing the stack back to `bottom` shows that the drop added exactly one
    // step.
    manager.command_manager->undo();
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << "one undo step";
    EXPECT_TRUE(manager.selection.empty());
    const std::vector<pixel_t> restored = settled_pixels(before_undo);
    EXPECT_EQ(count_unlike(restored, ball, [&](const pixel_t& p) { return near(p, grey); }), 0) << "ball pixels not grey again after the undo";
    EXPECT_EQ(count_unlike(restored, off_ball, [&](const pixel_t& p) { return p == ground; }), 0);
}

TEST_F(MainFrameLibraryDrop, AFileThatIsNoMaterialSaysSoAndRunsNothing)
{
    settled_pixels(0);
    const auto bottom = manager.command_manager->peek_undo();
    // The material is snapshotted so the test can show the failed drop left it untouched.
    const auto before_material = sphere->get_material_params();
    const auto bad = t / "UserLibrary/Materials/Broken.lxm";
    // Writes bytes that are no material but still carry the .lxm name.
    library_test::write_bytes(bad, "not a material");
    drop(bad);
    // Exactly one message is expected, and it must name the file.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Broken.lxm"), wxString::npos) << messages[0];
    EXPECT_EQ(manager.command_manager->peek_undo(), bottom);
    EXPECT_EQ(sphere->get_material_params(), before_material);
    EXPECT_TRUE(manager.selection.empty());
}

// A drop whose work fails ends the drag at the release and says why, changing nothing:
// an environment image that cannot be read, an asset file that is no asset.
TEST_F(MainFrameLibraryDrop, ADamagedEnvironmentOrAssetEndsTheDragAndSaysWhy)
{
    settled_pixels(0);
    // Both pages are children of the frame, so they go with it in TearDown.
    auto* environments = new app::EnvLibraryPage(frame, &manager);
    auto* assets = new app::AstLibraryPage(frame, &manager);
    const struct {
        const char* what;
        app::LibraryPage* from;
        std::filesystem::path file;
    } drops[] = {
        {"environment", environments, t / "UserLibrary/Environments/Broken.hdr"},
        {"asset", assets, t / "UserLibrary/Assets/Broken.lxa"},
    };
    for (const auto& d : drops) {
        // Both files get the same bytes: a Radiance HDR header line followed by no picture.
        library_test::write_bytes(d.file, "#?RADIANCE\nnot a picture");
        messages.clear();
        const auto bottom = manager.command_manager->peek_undo();
        // The node count lets the test check that nothing was added to the scene.
        const std::size_t nodes = manager.scene_graph->get_path_nodes()->size();
        ASSERT_NO_FATAL_FAILURE(drop(d.file, width / 2, height / 2, d.from)) << d.what;
        EXPECT_TRUE(frame->is_idle()) << d.what;
        EXPECT_FALSE(frame->canvas->HasCapture()) << d.what;
        // The message may arrive after the drag has ended, so the test waits up to 5 s for it.
        // Without one, the case fails and the loop moves on to the next file.
        if (!wxtest::wait_until([&] { return !messages.empty(); }, 5000)) {
            ADD_FAILURE() << d.what << ": no message";
            continue;
        }
        // The message must start with "Cannot add", then the dropped file's full path, then "to
        // the scene:".
        EXPECT_TRUE(messages[0].StartsWith("Cannot add " + wxString::FromUTF8(d.file.string()) + " to the scene:")) << messages[0];
        EXPECT_EQ(manager.command_manager->peek_undo(), bottom) << d.what;
        EXPECT_EQ(manager.scene_graph->get_path_nodes()->size(), nodes) << d.what;
    }
}

TEST_F(MainFrameLibraryDrop, TheStandardGlassWarnsUntilTheUserOptsOut)
{
    // The standard glass and the user's glass share both name and colour, so only the folder they
    // sit in tells them apart. Chrome is a second standard material.
    const auto standard = material_file(t / "StandardLibrary/Materials/Glass.lxm", diffuse(vec3f(0.9f, 0.9f, 0.9f), "Glass"));
    const auto own = material_file(t / "UserLibrary/Materials/Glass.lxm", diffuse(vec3f(0.9f, 0.9f, 0.9f), "Glass"));
    const auto chrome = material_file(t / "StandardLibrary/Materials/Chrome.lxm", diffuse(vec3f(0.5f, 0.5f, 0.5f), "Chrome"));
    settled_pixels(0);
    // The order of rows matters: the tick given on the fourth row is what stops the warning on the
    // fifth, so the opt-out lasts across drops.
    const struct {
        std::filesystem::path file;
        bool tick, warned;
    } drops[] = {
        {own, false, false},      // a user's material of the same name is no concern
        {chrome, false, false},   // other standard materials neither
        {standard, false, true},  // left unticked: asked again next time
        {standard, true, true},   // ticked: the last time
        {standard, false, false},
    };
    for (const auto& d : drops) {
        warnings.clear();
        // Chooses what the recorded opt-out handler answers for this drop.
        tick = d.tick;
        const auto undo_before = manager.command_manager->peek_undo();
        drop(d.file);
        ASSERT_EQ(warnings.size(), d.warned ? 1u : 0u) << d.file;
        // A new undo step appears on every drop, whether or not a warning was shown.
        EXPECT_NE(manager.command_manager->peek_undo(), undo_before) << "the material is dropped either way: " << d.file;
        if (d.warned) {
            // The warning must belong to the main window and carry the expected caption, check-box
            // label and opening words.
            EXPECT_EQ(warnings[0].parent, frame);
            EXPECT_EQ(warnings[0].caption, "Warning");
            EXPECT_EQ(warnings[0].check_label, "Don't show this message again");
            EXPECT_TRUE(warnings[0].message.StartsWith("Performance Warning: the \"Glass\" material"));
        }
    }
    // No drop in this test shows a message box.
    EXPECT_TRUE(messages.empty());
}

} // namespace
