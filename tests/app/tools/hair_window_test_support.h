#pragma once

// The tools' main window (tool_window_test_support.h) with a 2 × 2 quad centred at
// (5, 3, 0), seen from the side, selected: what Create Hair Patch opens its dialog on. The
// boxes, the opt-out warning and the file chooser are answered by the fixture.

#include "app/tools/hair_dlg.h"
#include "app/tools/tool_window_test_support.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/edit/choice_data.h"
#include "app/core/log/flog_stream.h"
#include "app/ui/command_ids.h"
#include "app/ui/file_chooser.h"
#include "app/ui/opt_out_box.h"

#include "scenix/commands.h"

#include <wx/choice.h>

#include <deque>
#include <optional>

namespace hair_test {

using namespace tool_window_test;

class HairWindow : public ToolWindow {
protected:
    void SetUp() override
    {
        // The dialog stays open across several finished renders.
        wxtest::set_modal_timeout(180000);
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
        ToolWindow::SetUp();
        if (HasFatalFailure())
            return;
        // From the side, level with the quad, which is seen edge-on.
        set_view({5.f, -4.f, 0.f}, {5.f, 3.f, 0.f}, {0.f, 0.f, 1.f});
        manager.set_selection({quad});
    }
    void TearDown() override
    {
        ToolWindow::TearDown();
        app::set_opt_out_box_handler(previous_opt_out);
        app::set_file_chooser(previous_chooser);
        app::flog.set_path({});
    }
    void build_scene() override { quad = add_surface(manager.scene_graph, "Quad", flat_quad(4.f, 2.f, 6.f, 4.f)); }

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

    scenix::path_node_ptr quad;
    app::opt_out_box_handler_t previous_opt_out;
    app::file_chooser_t previous_chooser;
    std::vector<app::opt_out_box_t> warnings;
    bool tick_warning = false;
    std::vector<app::file_request_t> requests;
    std::deque<wxString> chosen_files;
};

} // namespace hair_test
