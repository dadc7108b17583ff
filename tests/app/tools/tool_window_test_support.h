#pragma once

// The real main window for the tools' window tests (Scatter Assets, Create Hair Patch): the
// program's folders inside a test folder, message boxes recorded, the built resources, and
// a 64 × 48 albedo render of a scene the test builds, whose finished pictures the fixture
// catches. Fields are typed into through the pointer and keyboard simulator.
//
// A finished picture is the buffer of the pass that reached the quality target. The window
// pauses the renderer only when it handles the event that pass sends, and the render goes
// on meanwhile, so the paused buffer holds a varying number of passes more; the buffer at
// the target is the same bits for the same scene on every run.

#include "app/core/application/app_manager.h"
#include "app/core/application/recent_files.h"
#include "app/core/document/app_keys.h"
#include "app/core/jobs/message_box.h"
#include "app/core/scatter/scatter_test_support.h"
#include "app/core/text/resource_folders.h"
#include "app/library/library_test_support.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/main_frame_test_support.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/lookup.h"

#include "support/recorded_message_boxes.h"
#include "support/test_app_folders.h"
#include "support/wx_test.h"

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace tool_window_test {

using namespace scatter_test;
namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace vp = vorta::params;
using pixels_t = std::vector<vorta::render_buffer_t::pixel_t>;

inline const fs::path built_resources = fs::path(LUMIVEX_BIN_DIR) / ".." / "res";

// Of the 64-wide buffers with at least one sample per pixel: the first after arm(), and
// the one of the pass that reached the target (kept until a restarted render passes again
// below it).
class buffer_catcher_t {
public:
    bool on_pass(const std::shared_ptr<vorta::render_buffer_t>& buffer, const std::shared_ptr<vorta::render_stats_t>& stats)
    {
        float spp = 0.f;
        {
            std::lock_guard<std::mutex> lock(stats->mutex);
            spp = stats->samples_per_pixel;
        }
        std::lock_guard<std::mutex> lock(buffer->mutex);
        std::lock_guard<std::mutex> mine(m_mutex);
        if (buffer->width == 64 && spp >= 1.f) {
            if (m_armed) {
                m_pixels.assign(buffer->pixels.begin(), buffer->pixels.end());
                m_armed = false;
            }
            if (spp < m_target)
                m_at_target.clear();
            else if (spp == m_target)
                m_at_target.assign(buffer->pixels.begin(), buffer->pixels.end());
        }
        return true;
    }
    // The samples per pixel of the pass to keep: the renderer's quality.
    void set_target(float spp)
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        m_target = spp;
    }
    // Forgets the finished buffer too: nothing from before the arming counts as finished.
    void arm()
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        m_armed = true;
        m_at_target.clear();
    }
    bool caught() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return !m_armed;
    }
    pixels_t pixels() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return m_pixels;
    }
    // Empty while the render has not reached the target since it last started.
    pixels_t at_target() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return m_at_target;
    }

private:
    mutable std::mutex m_mutex;
    bool m_armed = false;
    float m_target = 0.f;
    pixels_t m_pixels, m_at_target;
};

// Pixels whose albedo differs by more than `threshold` in a channel, as a 64 × 48 mask
// (all false when the sizes differ).
inline std::vector<bool> changed_mask(const pixels_t& a, const pixels_t& b, float threshold = 0.02f)
{
    std::vector<bool> mask(a.size(), false);
    if (a.size() != b.size())
        return mask;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i][c] - b[i][c]) > threshold)
                mask[i] = true;
    return mask;
}

inline int count_of(const std::vector<bool>& mask)
{
    return int(std::count(mask.begin(), mask.end(), true));
}

// How many pixels differ by more than `threshold` in a channel; -1 when the sizes differ.
inline int changed_pixels(const pixels_t& a, const pixels_t& b, float threshold)
{
    return a.size() == b.size() ? count_of(changed_mask(a, b, threshold)) : -1;
}

// Bit for bit, all four channels; else the first pixel that differs.
inline testing::AssertionResult same_pixels(const pixels_t& a, const pixels_t& b)
{
    if (a.size() != b.size())
        return testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c)
            if (std::memcmp(&a[i][c], &b[i][c], sizeof(float)) != 0)
                return testing::AssertionFailure() << "pixel (" << i % 64 << ", " << i / 64 << ") channel " << c << ": "
                                                   << a[i][c] << " against " << b[i][c];
    return testing::AssertionSuccess();
}

// What the scene holds: every path node with its three maps, by identity.
inline std::vector<const void*> scene_items(const plexo::iptr<scenix::i_scenix_t>& graph)
{
    std::vector<const void*> items;
    for (const auto& place : *graph->get_path_nodes())
        for (const void* p : {static_cast<const void*>(place.get()), static_cast<const void*>(place->get_local_params().get()),
                              static_cast<const void*>(place->get_transform_params().get()),
                              static_cast<const void*>(place->get_local_material().get())})
            items.push_back(p);
    return items;
}

class ToolWindow : public testing::Test {
protected:
    void SetUp() override
    {
        cwd = fs::current_path();
        ASSERT_TRUE(test_support::init_folders_in(manager, t.path()));
        app::set_resource_folders({wxString::FromUTF8(built_resources.string())});
        fs::current_path(built_resources);
        add_library_files();
        if (HasFatalFailure())
            return;

        previous_box = test_support::record_message_boxes(boxes);
        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        ASSERT_NO_FATAL_FAILURE(mwtest::show_main_frame(manager, frame, wxSize(800, 600)));
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        watch_renderer();
        manager.renderer->lock();
        manager.set_document_params({{app::document_key::renderer,
                                      plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        catcher.set_target(float(manager.renderer->get_quality()));
        build_scene();
        manager.renderer->unlock({}, true);
        manager.command_manager->add_before_execute([this](const auto&, const auto&) { ++executed; });
    }
    void TearDown() override
    {
        if (manager.renderer) {
            manager.renderer->remove_pass_observer(observer);
            manager.renderer->stop();
            manager.renderer->join();
        }
        wxtest::destroy_now(frame);
        app::set_message_box_handler(previous_box);
        fs::current_path(cwd);
    }

    // Files the library holds before the window opens; none unless the test adds some.
    virtual void add_library_files() {}
    // The scene of the first render, built while the renderer is locked.
    virtual void build_scene() = 0;

    // The catcher sees the passes of the document's renderer.
    void watch_renderer()
    {
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& b, const std::shared_ptr<vorta::render_stats_t>& s) {
                return catcher.on_pass(b, s);
            });
    }
    // Opens the project with the window's own Open and watches the renderer it makes. That
    // renderer starts running as the opening returns, long before it reaches the target.
    bool open_project(const fs::path& file)
    {
        if (!frame->open_project(bfs::path(file.string())))
            return false;
        catcher.arm(); // the last picture of the closed document is no finished one
        catcher.set_target(float(manager.renderer->get_quality()));
        watch_renderer();
        return true;
    }

    // The picture once the renderer has reached its target and paused.
    pixels_t finished_buffer()
    {
        EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused() && !catcher.at_target().empty(); }, 60000));
        return catcher.at_target();
    }
    // The first pass after `change`, started from a finished render so that no pass of the
    // scene before the change can be caught.
    pixels_t buffer_after(const std::function<void()>& change)
    {
        finished_buffer();
        catcher.arm();
        change();
        EXPECT_TRUE(wxtest::wait_until([&] { return catcher.caught(); }, 60000));
        return catcher.pixels();
    }
    // The finished picture after `change`, with nothing of the picture before it.
    pixels_t finished_after(const std::function<void()>& change)
    {
        buffer_after(change);
        return finished_buffer();
    }

    // Clicks into a field, types (Delete for an empty text), then presses Enter or clicks
    // into the next field.
    static void click_into(wxWindow* field)
    {
        // Without a window manager nothing keeps a dialog above the main window, which
        // comes to the front when its render finishes.
        wxGetTopLevelParent(field)->Raise();
        wxtest::pump(50);
        wxUIActionSimulator mouse;
        mouse.MouseMove(field->ClientToScreen(wxPoint(field->GetClientSize().x / 2, field->GetClientSize().y / 2)));
        wxtest::pump(50);
        mouse.MouseClick();
        wxtest::pump(100);
        // Without a window manager the click does not always move the keyboard focus.
        if (wxWindow::FindFocus() != field) {
            field->SetFocus();
            wxtest::pump(100);
        }
    }
    static void type_into(wxTextCtrl* field, const char* text, bool enter, wxWindow* next)
    {
        click_into(field);
        EXPECT_EQ(wxWindow::FindFocus(), field);
        field->SelectAll();
        wxUIActionSimulator keys;
        if (*text)
            keys.Text(text);
        else
            keys.Char(WXK_DELETE);
        wxtest::pump(100);
        if (enter)
            keys.Char(WXK_RETURN);
        else
            click_into(next);
        wxtest::pump(200);
    }

    library_test::temp_folder_t t;
    fs::path cwd;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    buffer_catcher_t catcher;
    int observer = -1;
    app::message_box_handler_t previous_box;
    test_support::shown_boxes_t boxes;
    int executed = 0; // commands run since the set-up
};

} // namespace tool_window_test
