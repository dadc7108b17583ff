// The main window's command entry points and the two hooks around every command: what a
// command's flags ask of the renderer and the windows, the long-render question, and the
// unlock's progress window.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/current_camera.h"
#include "app/core/commands/command_hub.h"
#include "app/core/commands/restart_question.h"
#include "app/core/jobs/message_box.h"
#include "app/core/render/renderer_unlock.h"
#include "app/editor/editor.h"
#include "app/ui/progress_dialog.h"

#include "render_api/i_renderer.h"

#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace app {
namespace {

// The unlock's progress: the renderer preprocesses on the GUI thread, so the window is
// drawn at once after each report instead of waiting for the event loop.
class unlock_progress_window : public unlock_progress_t {
public:
    unlock_progress_window(wxWindow* parent, const wxString& title, const wxString& message)
        : dialog(new ProgressDialog(title, message, 100, parent, 6))
    {
        dialog->CentreOnParent();
        dialog->Show();
        dialog->Update();
    }
    ~unlock_progress_window() override { dialog->Destroy(); }

    void update(int value, const wxString& message) override
    {
        dialog->gauge()->SetValue(ProgressDialog::gauge_position(value, 100));
        dialog->message_line()->SetLabel(message);
        dialog->Update();
    }

private:
    ProgressDialog* dialog;
};

// What the hooks ask of the window, forwarded to its members.
class hook_effects_t : public command_effects_t {
public:
    explicit hook_effects_t(MainFrame& frame) : frame(frame) {}

    bool confirm_render_restart(int flags) override { return frame.confirm_render_restart(flags); }
    void lock_renderer() override
    {
        if (frame.application->renderer)
            frame.application->renderer->lock();
    }
    void unlock_renderer(bool show_progress, bool resume) override { frame.unlock(show_progress, resume); }
    void begin_busy_cursor() override { wxBeginBusyCursor(wxHOURGLASS_CURSOR); }
    void end_busy_cursor() override { wxEndBusyCursor(); }
    void mark_mask_dirty() override { frame.mark_mask_dirty(); }
    void fit_camera() override { fit_current_camera(*frame.application); }
    void update_toolbar() override { frame.update_toolbar(); }
    void update_selection_mask() override { frame.update_selection_mask(); }
    void update_editor_controls() override { frame.update_editor_controls(); }
    void refresh_editor_now() override
    {
        if (frame.application->editor)
            frame.application->editor->update_controls();
    }
    void update_selection_manager_controls() override { frame.update_selection_manager_controls(); }
    void update_outliner_controls() override { frame.update_outliner_controls(); }
    void update_outliner_data() override { frame.update_outliner_data(); }
    void update_scroll_bars() override { frame.update_scroll_bars(); }
    bool is_modified() const override { return frame.modified; }
    void set_modified() override { frame.modified = true; }
    void update_title() override { frame.update_title(); }
    void notify_asset_manager() override { frame.application->notify_asset_manager(); }

private:
    MainFrame& frame;
};

} // namespace

void MainFrame::make_command_hub()
{
    hook_effects = std::make_unique<hook_effects_t>(*this);
    hub = std::make_unique<command_hub_t>(*hook_effects);
}

void MainFrame::update_title()
{
    // The star marks unsaved changes of a saved project; an untitled one has no name to mark.
    wxString title = "Lumivex - ";
    if (project_path.empty())
        title += "untitled";
    else
        title += wxFileName(project_path).GetFullName() + (modified ? "*" : "");
    SetTitle(title);
}

bool MainFrame::execute_and_record_command(const plexo::iptr<command::i_command_t>& command)
{
    return hub->execute_and_record(command_manager, command);
}

bool MainFrame::execute_command(const plexo::iptr<command::i_command_t>& command)
{
    return hub->execute(command_manager, command);
}

void MainFrame::record_command(const plexo::iptr<command::i_command_t>& command)
{
    hub->record(command_manager, command);
}

void MainFrame::on_command_starting(const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>&)
{
    hub->on_command_starting(command);
}

void MainFrame::on_command_done(const plexo::iptr<command::i_command_t>& command, const plexo::iptr<plexo::i_context_t>&)
{
    hub->on_command_done(command);
    // The animation preview and render switch the resolution without asking for the
    // scroll bars: bars planned for another picture would scroll this one off-centre.
    follow_render_resolution();
}

void MainFrame::OnUndo(wxCommandEvent&)
{
    hub->undo(command_manager);
}

void MainFrame::OnRedo(wxCommandEvent&)
{
    hub->redo(command_manager);
}

bool MainFrame::confirm_render_restart(int flags)
{
    restart_question_state_t state{restart_question_time, restart_answer};
    const restart_question_t question{vorta::steady_now_ns, [this] {
                                          wxWindowDisabler disabled;
                                          return message_box(_("The rendering has been going on for a while, and the "
                                                               "operation would make it restart from the beginning.\nRestart?"),
                                                             _("Warning"), wxYES_NO | wxICON_EXCLAMATION | wxCENTRE);
                                      }};
    const bool go_on = app::confirm_render_restart(flags, state, last_pass.stats(), question);
    restart_question_time = state.time;
    restart_answer = state.answer;
    return go_on;
}

void MainFrame::unlock(bool with_progress, bool resume)
{
    if (!application->renderer)
        return;
    unlock_renderer(*application->renderer, with_progress, resume, [this](const wxString& title, const wxString& message) {
        return std::make_unique<unlock_progress_window>(this, title, message);
    });
}

} // namespace app
