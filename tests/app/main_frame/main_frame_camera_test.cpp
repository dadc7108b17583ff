// The main window's click selection, camera operations and Edit-menu edits on the real
// MainFrame, the last two with a running document.

#include "app/main_frame/main_frame.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/camera/camera_view.h"
#include "app/core/geometry/scene_bounds.h"
#include "app/core/application/recent_files.h"
#include "app/core/scene_graph_test_support.h"
#include "app/ui/command_ids.h"
#include "app/ui/selection_popup.h"
#include "main_frame_test_support.h"

#include "render_api/hit.h"
#include "render_api/loader.h"
#include "render_api/params.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/commands.h"
#include "scenix/lookup.h"

#include "support/wx_test.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace graph_test;
using set_t = scenix::path_node_set_t;

// Fixture for click selection on a frame built with no render device, over a graph where Box sits
// under Inner under Outer. SetUp swaps in a popup handler so no real menu opens. The handler
// records the window and point it was asked for, and the label and id of each entry in the last
// top-level item's submenu. It answers with `choose`, or with wxID_NONE when `choose` is empty,
// which stands for a menu closed without a choice.
class MainFrameSelection : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        manager.scene_graph = graph;
        // The frame is held by a raw pointer and is not deleted directly: TearDown hands it to
        // wxtest::destroy_now.
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(800, 600), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        // Three nested levels, so the group menu of a click on Box lists Outer, Inner and Box in
        // that order.
        outer = add_asset(graph, path({"Outer"}));
        inner = add_asset(graph, path({"Outer", "Inner"}));
        box = add_box(graph, path({"Outer", "Inner", "Box"}));
        // The old handler is kept so TearDown can put it back; each test's handler captures
        // `this`, so it must not outlive the fixture.
        previous = app::set_popup_menu_handler([this](wxWindow& window, wxMenu& menu, const wxPoint& at) {
            ++asked;
            shown_over = &window;
            shown_at = at;
            group_entries.clear();
            // Relies on the groups submenu being the last item of the popup; the Shift test checks
            // the three entries found there.
            const wxMenuItem* groups = menu.GetMenuItems().back();
            for (const wxMenuItem* item : groups->GetSubMenu()->GetMenuItems())
                group_entries.push_back({item->GetItemLabelText().utf8_string(), item->GetId()});
            return choose ? choose(menu) : wxID_NONE;
        });
    }
    void TearDown() override
    {
        // The handler is restored first, so nothing calls back into a fixture that is being torn
        // down while the frame is destroyed.
        app::set_popup_menu_handler(previous);
        wxtest::destroy_now(frame);
    }

    // Simulates a left-button release at (30, 40) with the given modifiers and a hit on `picked`
    // at distance `t`. The frame fills `selected` as an out-parameter. The default t = 5 is a
    // finite hit; infinity counts as a miss.
    set_t click(bool shift, bool alt, const scenix::path_node_ptr& picked, float t = 5.f)
    {
        wxMouseEvent event(wxEVT_LEFT_UP);
        event.SetPosition(wxPoint(30, 40));
        event.SetShiftDown(shift);
        event.SetAltDown(alt);
        vorta::hit_t hit;
        hit.t = t;
        hit.node = picked;
        set_t selected;
        frame->show_selection_menu(event, hit, selected);
        return selected;
    }

    // gtest makes a fresh fixture for each test, so every test starts from a new graph holding
    // only the three nodes.
    plexo::iptr<scenix::i_scenix_t> graph = scenix::create_scenix();
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    scenix::path_node_ptr outer, inner, box;
    app::popup_menu_handler_t previous;
    std::function<int(wxMenu&)> choose;
    int asked = 0;
    wxWindow* shown_over = nullptr;
    wxPoint shown_at;
    std::vector<std::pair<std::string, int>> group_entries;
};

// Plain and Alt clicks resolve the selection without a popup. Plain selects only the picked node.
// Alt selects the picked node and its parent Inner, but not Outer.
TEST_F(MainFrameSelection, PlainAndAltClicksNeedNoMenu)
{
    EXPECT_EQ(click(false, false, box), set_t{box});
    EXPECT_EQ(click(false, true, box), (set_t{inner, box}));
    // The node is given but t is infinite: distance alone decides the miss.
    EXPECT_TRUE(click(false, false, box, std::numeric_limits<float>::infinity()).empty()) << "a miss selects nothing";
    EXPECT_TRUE(click(false, false, nullptr).empty()) << "the environment has no path node";
    EXPECT_EQ(asked, 0);
}

TEST_F(MainFrameSelection, ShiftAsksOverTheViewportAndTakesTheChosenGroup)
{
    // Entry 1 is "Inner", so choosing it selects Inner together with Box beneath it.
    choose = [this](wxMenu&) { return group_entries.at(1).second; };
    EXPECT_EQ(click(true, false, box), (set_t{inner, box}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown_over, frame->canvas);
    EXPECT_EQ(shown_at, wxPoint(30, 40));
    // One entry per level of the path from Outer down to the picked Box.
    ASSERT_EQ(group_entries.size(), 3u);
    EXPECT_EQ(group_entries[0].first, "Outer");
    EXPECT_EQ(group_entries[1].first, "Inner");
    EXPECT_EQ(group_entries[2].first, "Box");

    // The group entries' ids come from the window's pool and are used again next time.
    const auto first_ids = group_entries;
    // With `choose` empty the handler returns wxID_NONE, so the second click selects nothing.
    choose = {};
    EXPECT_TRUE(click(true, false, box).empty()) << "closed without a choice";
    EXPECT_EQ(group_entries, first_ids);
    // The pool keeps three ids, not six: the second opening took no new ones.
    EXPECT_EQ(frame->popup_ids.size(), 3u);
}

// ---- A running document in the real main window

namespace dk = app::document_key;
namespace vp = vorta::params;

// Copies the first full-size buffer of a given sample count after every restart.
class buffer_catcher_t {
public:
    // Only buffers of this width are caught or kept, which filters out passes at any other
    // resolution.
    explicit buffer_catcher_t(int width) : m_width(width) {}

    // Called through the renderer's pass observer. The stats mutex is released before the buffer
    // and catcher locks are taken, so at most two locks are held at once. It always returns true.
    bool on_pass(const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats)
    {
        float spp = 0.f;
        {
            std::lock_guard<std::mutex> lock(stats->mutex);
            spp = stats->samples_per_pixel;
        }
        std::lock_guard<std::mutex> lock(buffer->mutex);
        std::lock_guard<std::mutex> mine(m_mutex);
        // Catches the first full-width pass with at least one sample per pixel after arm(), then
        // disarms. A pass with spp 0 is skipped and the catcher stays armed.
        if (m_armed && buffer->width == m_width && spp >= 1.f) {
            m_pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
            m_armed = false;
        }
        // Independent of arming: every full-width pass at exactly 8 spp is appended. Each restart
        // that reaches 8 spp again adds one more entry.
        if (buffer->width == m_width && spp == kept_spp)
            m_kept.emplace_back(buffer->pixels.begin(), buffer->pixels.end());
        return true;
    }
    // Every render's buffer at one pass: two renders of one scene compare bit for bit there.
    static constexpr float kept_spp = 8.f;
    void clear_kept()
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        m_kept.clear();
    }
    std::vector<std::vector<vorta::render_buffer_t::pixel_t>> kept() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return m_kept;
    }
    // Clears m_pixels, so pixels() is empty until a pass is caught.
    void arm()
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        m_armed = true;
        m_pixels.clear();
    }
    // m_armed starts false, so this is already true before the first arm().
    bool caught() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return !m_armed;
    }
    std::vector<vorta::render_buffer_t::pixel_t> pixels() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return m_pixels;
    }

private:
    int m_width;
    // mutable so the const accessors can lock it.
    mutable std::mutex m_mutex;
    bool m_armed = false;
    std::vector<vorta::render_buffer_t::pixel_t> m_pixels;
    std::vector<std::vector<vorta::render_buffer_t::pixel_t>> m_kept;
};

class MainFrameDocument : public testing::Test {
protected:
    void SetUp() override
    {
        mwtest::use_built_resources();
        manager.history = std::make_shared<app::recent_files_t>();
        // The device is loaded from the build's binary folder. An ASSERT failing in SetUp ends the
        // test before its body runs.
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(800, 600)));
        // Empty command line; init must leave the manager with a renderer.
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        // The returned id is kept so TearDown can remove this observer.
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& b, const std::shared_ptr<vorta::render_stats_t>& s) {
                return catcher.on_pass(b, s);
            });
        // A small albedo picture, and a box held by a geometry group in front of the camera.
        manager.renderer->lock();
        manager.set_document_params({{dk::renderer, plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        manager.renderer->unlock({}, true);
        // `empty` is the first 64 x 48 buffer of the scene without the box: the background every
        // later comparison refers to.
        empty = next_buffer();
        manager.renderer->lock();
        const auto& graph = manager.scene_graph;
        add(graph, scenix::create_transform_path_node(graph, {}, {{sp::_name_, std::string("Holder")}}, {}, 1, 0, 0));
        // A box 120 units wide, centred on the origin, under the Holder node.
        box = add_box(graph, path({"Holder", "Box"}), {-60.f, -60.f, -60.f}, {60.f, 60.f, 60.f});
        catcher.clear_kept(); // no pass runs while the renderer is locked
        // From this unlock on, kept() holds only renders of the scene with the box, so the Hide
        // test's kept[0] is the render before Hide.
        manager.renderer->unlock({}, true);
    }
    void TearDown() override
    {
        // The observer is removed, then the renderer is stopped and joined, all before the frame
        // is destroyed.
        if (manager.renderer) {
            manager.renderer->remove_pass_observer(observer);
            manager.renderer->stop();
            manager.renderer->join();
        }
        wxtest::destroy_now(frame);
    }

    // Arms the catcher and pumps events for up to 60 s until a pass is caught. The check is an
    // EXPECT, so on a timeout the test goes on with the empty vector that arm() left.
    std::vector<vorta::render_buffer_t::pixel_t> next_buffer()
    {
        catcher.arm();
        EXPECT_TRUE(wxtest::wait_until([&] { return catcher.caught(); }, 60000));
        return catcher.pixels();
    }
    // Sends a menu command through the frame's own event handlers, as a menu click would.
    void menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    // 64 matches the width of the 64 x 48 resolution set in SetUp.
    buffer_catcher_t catcher{64};
    int observer = -1;
    std::vector<vorta::render_buffer_t::pixel_t> empty;
    scenix::path_node_ptr box;
};

TEST_F(MainFrameDocument, HideShowsTheBackgroundAndUndoTheSamePicture)
{
    // The first caught pass of the scene with the box.
    const auto shown = next_buffer();
    // 64 x 48 = 3072 pixels.
    ASSERT_EQ(shown.size(), 64u * 48u);
    ASSERT_EQ(empty.size(), shown.size());
    std::vector<std::size_t> covered;
    // Pixels that differ from the background are taken as the box's pixels.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!(shown[i] == empty[i]))
            covered.push_back(i);
    ASSERT_GT(covered.size(), 100u) << "the box shows";
    // The buffers are caught at the first pass after each command, not at one pass count,
    // so pixels of the box may hold other sample counts each time. Every pixel amid a
    // uniform 5 x 5 neighbourhood (the background) is the same whatever its samples.
    std::vector<std::size_t> reproducible;
    // A 2-pixel margin keeps the 5 x 5 window inside the image: y = 2 reads rows 0 to 4. That
    // leaves 44 x 60 = 2640 candidate pixels.
    for (int y = 2; y < 48 - 2; ++y)
        for (int x = 2; x < 64 - 2; ++x) {
            bool uniform = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    uniform = uniform && shown[std::size_t((y + dy) * 64 + x + dx)] == shown[std::size_t(y * 64 + x)];
            if (uniform)
                reproducible.push_back(std::size_t(y * 64 + x));
        }
    // More than 1000 of those 2640 must be reproducible for the bitwise check below to mean much.
    ASSERT_GT(reproducible.size(), 1000u);
    const auto kept_count = [&] { return catcher.kept().size(); };
    // The box's 8-spp buffer must be recorded before Hide, or kept[0] would be missing.
    ASSERT_TRUE(wxtest::wait_until([&] { return kept_count() >= 1; }, 60000)) << "the box's render reaches the kept pass";

    manager.set_selection({box});
    menu(app::command_id::hide);
    EXPECT_TRUE(manager.selection.empty());
    const auto hidden = next_buffer();
    int still_shown = 0;
    for (std::size_t i : covered)
        for (int c = 0; c < 4; ++c)
            still_shown += std::abs(hidden[i][c] - empty[i][c]) > 1e-5f;
    EXPECT_EQ(still_shown, 0) << "the box's pixels show the background";

    // Undo waits until the hidden scene's 8-spp buffer is kept, so kept[1] is the hidden render.
    ASSERT_TRUE(wxtest::wait_until([&] { return kept_count() >= 2; }, 60000)) << "the hidden render reaches the kept pass";
    menu(wxID_UNDO);
    EXPECT_EQ(manager.selection, scenix::path_node_set_t{box});
    const auto back = next_buffer();
    ASSERT_EQ(back.size(), shown.size());
    // Where the box shows, the buffer may be at another pass than the first one, so the box
    // is compared as a whole: back, with sample noise only.
    float difference = 0.f;
    int background = 0;
    for (std::size_t i : covered) {
        // Counts box pixels that came back exactly as background.
        background += back[i] == empty[i];
        for (int c = 0; c < 3; ++c)
            difference += std::abs(back[i][c] - shown[i][c]);
    }
    // Mean absolute RGB difference per channel. With 200 covered pixels, the summed difference
    // must stay under 200 x 3 x 0.15 = 90.
    EXPECT_LT(difference / float(3 * covered.size()), 0.15f) << "the box is back";
    // With 200 covered pixels, fewer than 20 may equal the background.
    EXPECT_LT(background, int(covered.size() / 10)) << "only outline pixels may miss it";
    int changed = 0;
    for (std::size_t i : reproducible)
        changed += std::memcmp(&back[i], &shown[i], sizeof(back[i])) != 0;
    EXPECT_EQ(changed, 0) << "bit-identical after Undo wherever the samples cannot matter";

    // A restart draws the samples of the first start: at the same pass the render after the
    // Undo is the render before the Hide, bit for bit.
    ASSERT_TRUE(wxtest::wait_until([&] { return kept_count() >= 3; }, 60000));
    const auto kept = catcher.kept();
    // Exactly three: no other render reached 8 spp between the steps.
    ASSERT_EQ(kept.size(), 3u) << "before Hide, hidden, after Undo";
    ASSERT_EQ(kept[2].size(), kept[0].size());
    EXPECT_EQ(std::memcmp(kept[2].data(), kept[0].data(), kept[0].size() * sizeof(kept[0][0])), 0);
    EXPECT_NE(std::memcmp(kept[1].data(), kept[0].data(), kept[0].size() * sizeof(kept[0][0])), 0) << "hidden differs";
}

TEST_F(MainFrameDocument, ZoomExtentsFramesTheSceneBox)
{
    scenix::box_t bounds;
    // Bounds of the whole scene's path nodes; the same call frames the camera and checks the
    // corners below.
    app::compute_bounds_of_children(*manager.scene_graph->get_path_nodes(), false, 2, bounds);
    ASSERT_FALSE(bounds.empty());
    scenix::path_node_ptr node;
    plexo::any_map params;
    // Fills `node` and `params` with the current camera and a view that frames `bounds`.
    ASSERT_TRUE(frame->get_current_camera(bounds, node, params));
    const auto& graph = manager.scene_graph;
    // The framing is applied as a transform-params command on the camera node inside a
    // multi-command. next_buffer then waits for a pass drawn with the new view.
    frame->execute_command(app::create_multi_command(
        &manager,
        {scenix::create_node_params_command(graph, scenix::node_params_command_transform, node, node->get_transform_params(),
                                            graph->make_params(params))},
        0x31));
    next_buffer();

    double view[16], projection[16];
    // The matrices are read column-major: element (r, c) is at [4c + r], so [12 + r] is the
    // translation column.
    ASSERT_TRUE(manager.renderer->get_view_matrix(0.f, view));
    // Time 0, near plane 0.1, far plane 1e5.
    ASSERT_TRUE(manager.renderer->get_projection_matrix(0.f, 0.1, 1e5, projection));
    double nearest_edge = 1.0;
    for (const scenix::math::vec3f& corner : app::bbox_corners(bounds)) {
        double eye_space[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye_space[r] = view[r] * corner[0] + view[4 + r] * corner[1] + view[8 + r] * corner[2] + view[12 + r];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye_space[0] + projection[4 + r] * eye_space[1] + projection[8 + r] * eye_space[2] +
                      projection[12 + r] * eye_space[3];
        // A positive w puts the corner in front of the camera.
        ASSERT_GT(clip[3], 0.0);
        for (int a = 0; a < 2; ++a) {
            // Maps NDC [-1, 1] to [0, 1]: x/w = -1 gives 0, and 1 gives 1.
            const double s = (clip[a] / clip[3] + 1.0) * 0.5;
            EXPECT_GE(s, -1e-4);
            EXPECT_LE(s, 1.0 + 1e-4);
            // Smallest distance to any edge over all corners and both axes, starting from 1.0.
            nearest_edge = std::min({nearest_edge, std::abs(s), std::abs(1.0 - s)});
        }
    }
    // Every corner lies inside the frame, and at least one touches an edge: the fit is tight.
    EXPECT_LE(nearest_edge, 0.02) << "one corner within 2 % of an edge";
}

TEST_F(MainFrameDocument, ACommandAskingForTheRefitFramesTheScene)
{
    // The camera is the node at the document's current sensor path.
    const scenix::path_node_ptr node = scenix::find_path_node(manager.scene_graph, manager.get_current_sensor_path());
    ASSERT_TRUE(node);
    const auto before = node->get_transform_params();
    // Lock, refit the camera, resume: nothing else in the command.
    frame->execute_command(app::create_multi_command(&manager, {}, 0x61));
    // The command alone moved the camera.
    ASSERT_NE(node->get_transform_params(), before);
    scenix::box_t bounds;
    app::compute_bounds_of_children(*manager.scene_graph->get_path_nodes(), false, 2, bounds);
    scenix::path_node_ptr framed_node;
    plexo::any_map framed;
    // Framing computed again from the camera the command has already refit.
    ASSERT_TRUE(frame->get_current_camera(bounds, framed_node, framed));
    scenix::math::vec3f e1, t1, u1, e2, t2, u2;
    ASSERT_TRUE(app::get_camera_view(node->get_transform_params()->get(), 0, e1, t1, u1));
    ASSERT_TRUE(app::get_camera_view(framed, 0, e2, t2, u2));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(e1[k], e2[k], 1e-3f * std::max(1.f, std::abs(e2[k]))) << "already framed: framing again keeps the eye";
}

} // namespace
