#pragma once

// The real main window with a 2 × 2 quad centred at (5, 3, 0), seen from the side in a
// 64 × 48 albedo render, selected: what Create Hair Patch opens its dialog on. The boxes,
// the opt-out warning and the file chooser are answered by the fixture.

#include "app/tools/hair_dlg.h"

#include "app/commands/multi_command.h"
#include "app/core/app_keys.h"
#include "app/core/app_manager.h"
#include "app/core/choice_data.h"
#include "app/core/flog_stream.h"
#include "app/core/message_box.h"
#include "app/core/recent_files.h"
#include "app/core/resource_folders.h"
#include "app/core/scatter_test_support.h"
#include "app/library/library_test_support.h"
#include "app/main_frame/main_frame.h"
#include "app/main_frame/main_frame_ids.h"
#include "app/ui/file_chooser.h"
#include "app/ui/opt_out_box.h"

#include "render_api/loader.h"
#include "render_api/params.h"
#include "render_api/render_buffer.h"
#include "render_api/render_stats.h"
#include "scenix/commands.h"
#include "scenix/lookup.h"

#include "support/wx_test.h"

#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>

namespace hair_test {

using namespace scatter_test;
namespace fs = std::filesystem;
namespace bfs = boost::filesystem;
namespace vp = vorta::params;
using pixels_t = std::vector<vorta::render_buffer_t::pixel_t>;

inline const fs::path built_resources = fs::path(LUMIVEX_BIN_DIR) / ".." / "res";

// The latest finished 64-wide buffer, and the first pass after arm().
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
            m_latest.assign(buffer->pixels.begin(), buffer->pixels.end());
            if (m_armed) {
                m_pixels = m_latest;
                m_armed = false;
            }
        }
        return true;
    }
    void arm()
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        m_armed = true;
        m_latest.clear();
    }
    bool caught() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return !m_armed;
    }
    pixels_t latest() const
    {
        std::lock_guard<std::mutex> mine(m_mutex);
        return m_latest;
    }

private:
    mutable std::mutex m_mutex;
    bool m_armed = false;
    pixels_t m_pixels, m_latest;
};

// Pixels whose albedo differs by more than `threshold` in a channel, as a 64 × 48 mask.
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

class HairWindow : public testing::Test {
protected:
    void SetUp() override
    {
        cwd = fs::current_path();
        // The dialog stays open across several finished renders.
        wxtest::set_modal_timeout(180000);
        fs::create_directories(t / "install/icons");
        app::app_folder_inputs_t in;
        in.executable_folder = (t / "install").string();
        in.home = (t / "home").string();
        in.local_data = (t / "home/.local/share").string();
        in.documents = (t / "home").string();
        manager.folders.init_app_folders(in);
        ASSERT_TRUE(manager.init_library_folders());
        app::set_resource_folders({wxString::FromUTF8(built_resources.string())});
        fs::current_path(built_resources);

        previous_box = app::set_message_box_handler([this](const wxString& message, const wxString& caption, long) {
            boxes.emplace_back(message, caption);
            return wxOK;
        });
        previous_opt_out = app::set_opt_out_box_handler([this](const app::opt_out_box_t& box) {
            warnings.push_back(box);
            return tick_warning;
        });
        previous_chooser = app::set_file_chooser([this](const app::file_request_t& request) -> std::optional<wxString> {
            requests.push_back(request);
            if (chosen_files.empty())
                return std::nullopt;
            const wxString file = chosen_files.front();
            chosen_files.pop_front();
            return file;
        });
        app::flog.set_path(bfs::path((t / "log.txt").string()));

        manager.history = std::make_shared<app::recent_files_t>();
        manager.device = vorta::create_device(LUMIVEX_BIN_DIR);
        ASSERT_TRUE(manager.device);
        frame = new app::MainFrame(&manager, "Lumivex", wxPoint(20, 20), wxSize(800, 600), 0, wxDEFAULT_FRAME_STYLE);
        manager.main_frame = frame;
        frame->Show();
        ASSERT_TRUE(wxtest::wait_until([&] { return frame->IsShownOnScreen(); }));
        frame->init({});
        ASSERT_TRUE(manager.renderer);
        observer = manager.renderer->add_pass_observer(
            [this](const std::shared_ptr<vorta::render_buffer_t>& b, const std::shared_ptr<vorta::render_stats_t>& s) {
                return catcher.on_pass(b, s);
            });
        manager.renderer->lock();
        manager.set_document_params({{app::document_key::renderer,
                                      plexo::any_map{{sp::_type_, vp::_albedo_renderer_}, {vp::_resolution_, scenix::math::vec2i(64, 48)}}}});
        quad = add_surface(manager.scene_graph, "Quad", flat_quad(4.f, 2.f, 6.f, 4.f));
        manager.renderer->unlock({}, true);
        // From the side, level with the quad, which is seen edge-on.
        set_view({5.f, -4.f, 0.f}, {5.f, 3.f, 0.f}, {0.f, 0.f, 1.f});
        manager.set_selection({quad});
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
        app::set_opt_out_box_handler(previous_opt_out);
        app::set_file_chooser(previous_chooser);
        app::flog.set_path({});
        fs::current_path(cwd);
    }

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

    // Create Hair Patch from the menu; `drive` works the dialog from inside its modal loop
    // and ends it (Cancel when it leaves the dialog open).
    bool hair(const std::function<void(app::HairDlg&)>& drive)
    {
        bool driven = false;
        wxtest::answer_next_modal(
            [&](wxDialog& dialog) {
                driven = true;
                auto* hair_dialog = dynamic_cast<app::HairDlg*>(&dialog);
                ASSERT_TRUE(hair_dialog);
                drive(*hair_dialog);
                if (hair_dialog->IsModal())
                    hair_dialog->EndModal(wxID_CANCEL);
            },
            60000);
        wxCommandEvent menu(wxEVT_MENU, app::command_id::create_hair_patch);
        menu.SetEventObject(frame);
        frame->ProcessWindowEvent(menu);
        return driven;
    }

    // The picture once the renderer has reached its target and paused.
    pixels_t finished_buffer()
    {
        EXPECT_TRUE(wxtest::wait_until([&] { return manager.renderer->is_paused() && !catcher.latest().empty(); }, 60000));
        return catcher.latest();
    }
    // The finished picture after `change`, with nothing of the picture before it.
    pixels_t finished_after(const std::function<void()>& change)
    {
        finished_buffer();
        catcher.arm();
        change();
        EXPECT_TRUE(wxtest::wait_until([&] { return catcher.caught(); }, 60000));
        return finished_buffer();
    }

    // Clicks into a field, types, then presses Enter or clicks into the next field.
    static void click_into(wxWindow* field)
    {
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
    // The whole text of a field typed at once through the dialog's own commit (as focus
    // loss does), for values the simulator's key events would take long to type.
    static void commit_text(app::HairDlg& dialog, wxTextCtrl* field, const wxString& text)
    {
        field->ChangeValue(text);
        wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
        lost.SetEventObject(field);
        dialog.OnKillFocus(lost);
    }
    static void choose(wxChoice* choice, const plexo::ustring& value)
    {
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            if (static_cast<app::ChoiceData*>(choice->GetClientObject(i))->value == value)
                choice->SetSelection(int(i));
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(choice->GetSelection());
        choice->ProcessWindowEvent(event);
    }

    library_test::temp_folder_t t;
    fs::path cwd;
    app::app_manager_t manager{nullptr};
    app::MainFrame* frame = nullptr;
    buffer_catcher_t catcher;
    int observer = -1;
    scenix::path_node_ptr quad;
    app::message_box_handler_t previous_box;
    app::opt_out_box_handler_t previous_opt_out;
    app::file_chooser_t previous_chooser;
    std::vector<std::pair<wxString, wxString>> boxes;
    std::vector<app::opt_out_box_t> warnings;
    bool tick_warning = false;
    std::vector<app::file_request_t> requests;
    std::deque<wxString> chosen_files;
    int executed = 0;
};

} // namespace hair_test
