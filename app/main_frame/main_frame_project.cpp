// The document's life in the main window: start-up's first document, New, Open, Save and
// Save As with the question before unsaved changes are dropped, the recent projects,
// closing the window, and exporting the scene graph.
//
// Replacing the document replaces its renderer: the window stops observing the old one
// before it is locked and observes the new one once it is there. The old renderer goes
// with the old document.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/application/dialog_folders.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/project_paths.h"
#include "app/core/document/unrecognized_format.h"
#include "app/core/jobs/message_box.h"
#include "app/core/render/renderer_lock.h"
#include "app/core/text/display_text.h"
#include "app/core/text/file_failure_message.h"
#include "app/editor/editor.h"
#include "app/ui/file_chooser.h"

#include "render_api/i_renderer.h"
#include "scenix/write_scenix.h"

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace fs = boost::filesystem;

namespace app {
namespace {

wxString utf8(const fs::path& path)
{
    return wxString::FromUTF8(path.string());
}

wxString error_text(const char* reason)
{
    return _("Error") + ": " + display_text(reason);
}

// A save dialog's answer with `extension` added to a bare name. The dialog asked before
// overwriting the name as typed; the name with the extension added is asked about here.
std::optional<fs::path> choose_save_path(wxWindow* parent, const wxString& message, const wxString& filter,
                                         const char* extension, const fs::path& start)
{
    const auto chosen = choose_file({parent, message, utf8(start), wxString(), filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT});
    if (!chosen)
        return std::nullopt;
    const fs::path typed(chosen->utf8_string());
    const fs::path path = with_default_extension(typed, extension);
    boost::system::error_code ec;
    if (path != typed && fs::exists(path, ec) &&
        message_box(wxString::Format(_("%s already exists.\nDo you want to replace it?"), display_path(path.filename())),
                    _("Confirm Save As"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING | wxCENTRE) != wxYES)
        return std::nullopt;
    return path;
}

// A history entry as a menu label: "&1 /path/to/a.lxp"; '&' in the path stays text.
wxString recent_file_label(std::size_t index, const wxString& file)
{
    wxString text = file;
    text.Replace("&", "&&");
    return wxString::Format("&%zu %s", index + 1, text);
}

} // namespace

void MainFrame::init(const plexo::any_map& command_line)
{
    if (const auto it = command_line.find(command_line_key::project); it != command_line.end())
        open_project(fs::path(boost::any_cast<const std::string&>(it->second)));
    else
        new_project();
    if (const auto it = command_line.find(command_line_key::import_file); it != command_line.end()) {
        // The named model is imported as it is; File > Import Model later starts its dialog
        // from it while the document holds no model of its own.
        application->command_line[command_line_key::import_file] = it->second;
        import_model_file(fs::path(boost::any_cast<const std::string&>(it->second)), false);
    }
}

void MainFrame::new_project()
{
    detach_renderer();
    renderer_lock_t lock(application->renderer.get());
    try {
        application->new_scene();
    } catch (...) {
        // The open document stays, and so does its renderer, which goes on as before.
        lock.unlock(false);
        reattach_renderer();
        throw;
    }
    // The lock went with the replaced document's renderer.
    lock.keep();
    show_new_document();
    project_path.clear();
    modified = false;
    scatter_params.clear();
    update_title();
}

bool MainFrame::open_project(const fs::path& file)
{
    detach_renderer();
    renderer_lock_t lock(application->renderer.get());
    wxString caption, text;
    try {
        application->open_scene(file);
    } catch (const core::unrecognized_format&) {
        caption = _("Unrecognized file format");
        text = _("Error");
    } catch (const std::exception& e) {
        caption = _("Can't open file");
        text = error_text(e.what());
    } catch (...) {
        caption = _("Can't open file");
        text = _("Error") + ": " + _("unknown error");
    }
    if (!caption.empty()) {
        // The document stays as it was: its renderer goes on running, or stays paused.
        message_box(file_failure_message(text, file), caption, wxOK | wxCENTRE);
        remove_from_history(file);
        lock.unlock(false);
        reattach_renderer();
        return false;
    }
    lock.keep();
    show_new_document();
    project_path = utf8(file);
    scatter_params.clear();
    modified = false;
    update_title();
    remember_dialog_folder(application->settings, dialog_purpose::project, file);
    application->history->add_file(utf8(file));
    update_recent_files_menu();
    application->renderer->resume();
    update_render_mode_menu();
    return true;
}

bool MainFrame::save_project(const fs::path& file)
{
    vorta::i_renderer_t* renderer = application->renderer.get();
    const bool was_running = renderer && !renderer->is_paused();
    if (renderer)
        renderer->pause();
    try {
        application->save_scene(file);
    } catch (const std::exception& e) {
        // Nothing was written over: the project keeps its name and changes, and the
        // renderer stays paused.
        message_box(file_failure_message(error_text(e.what()), file), _("Can't save file"), wxOK | wxCENTRE);
        remove_from_history(file);
        update_render_mode_menu();
        return false;
    }
    project_path = utf8(file);
    modified = false;
    update_title();
    remember_dialog_folder(application->settings, dialog_purpose::project, file);
    application->history->add_file(utf8(file));
    update_recent_files_menu();
    if (was_running) {
        renderer->resume();
        update_render_mode_menu();
    }
    return true;
}

fs::path MainFrame::project_dialog_folder() const
{
    // The open project's own folder first: Save As of a project usually stays beside it.
    if (!project_path.empty())
        return fs::path(project_path.utf8_string()).parent_path();
    return dialog_start_folder(*application, dialog_purpose::project);
}

bool MainFrame::ask_save_changes()
{
    if (!modified)
        return true;
    const int answer = message_box(_("Project modified, save changes?"), "Lumivex", wxYES_NO | wxCANCEL | wxCENTRE);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxNO)
        return true;
    std::optional<fs::path> path;
    if (!project_path.empty())
        path = fs::path(project_path.utf8_string());
    else
        path = choose_save_path(this, _("Save project as..."), project_file_filter, ".lxp",
                                project_dialog_folder());
    // A failed save keeps the project: whoever asked must not go on to drop it.
    return path && save_project(*path);
}

void MainFrame::remove_from_history(const fs::path& file)
{
    const wxString text = utf8(file);
    const auto& files = application->history->files();
    for (auto it = std::find(files.begin(), files.end(), text); it != files.end(); it = std::find(files.begin(), files.end(), text))
        application->history->remove_file(std::size_t(it - files.begin()));
    update_recent_files_menu();
}

void MainFrame::update_recent_files_menu()
{
    if (!recent_files_menu || !application->history)
        return;
    while (recent_files_menu->GetMenuItemCount() > 0)
        recent_files_menu->Destroy(recent_files_menu->FindItemByPosition(0));
    const auto& files = application->history->files();
    for (std::size_t i = 0; i < files.size(); ++i)
        recent_files_menu->Append(application->history->base_id() + int(i), recent_file_label(i, files[i]), files[i]);
    // "Open Recent" itself is offered only with something in it.
    if (wxMenuBar* bar = GetMenuBar())
        for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
            if (item->GetSubMenu() == recent_files_menu)
                item->Enable(!files.empty());
}

void MainFrame::show_new_document()
{
    // The last pass belongs to the old renderer: its picture and statistics must not show
    // as the new document's, nor make the long-render question ask.
    last_pass.store({}, {});
    if (application->editor)
        application->editor->drop_gestures();
    update_scroll_bars();
    update_render_mode_menu();
    update_editor_controls();
    update_selection_manager_controls();
    update_outliner_controls();
    attach_renderer();
}

void MainFrame::reattach_renderer()
{
    attach_renderer();
    // Attaching empties the frame buffer; the document did not change, so its last pass is
    // shown again instead of nothing until the next pass, which a paused renderer never makes.
    framebuffer_version = 0;
    update_framebuffer();
    update_selection_mask();
}

void MainFrame::OnNew(wxCommandEvent&)
{
    if (!ask_save_changes())
        return;
    try {
        new_project();
    } catch (const std::exception& e) {
        message_box(error_text(e.what()), _("New Project"), wxOK | wxCENTRE);
        return;
    }
    update_selection_mask();
}

void MainFrame::OnOpen(wxCommandEvent&)
{
    if (!ask_save_changes())
        return;
    const auto chosen = choose_file({this, _("Open project"), utf8(project_dialog_folder()), wxString(), project_file_filter, wxFD_OPEN});
    if (chosen)
        open_project(fs::path(chosen->utf8_string()));
}

void MainFrame::OnSave(wxCommandEvent& event)
{
    if (!project_path.empty())
        save_project(fs::path(project_path.utf8_string()));
    else
        OnSaveAs(event);
}

void MainFrame::OnSaveAs(wxCommandEvent&)
{
    if (const auto path = choose_save_path(this, _("Save project as..."), project_file_filter, ".lxp",
                                project_dialog_folder()))
        save_project(*path);
}

void MainFrame::OnMRUFile(wxCommandEvent& event)
{
    if (!ask_save_changes())
        return;
    const auto& files = application->history->files();
    const int index = event.GetId() - application->history->base_id();
    if (index < 0 || std::size_t(index) >= files.size() || files[std::size_t(index)].empty())
        return;
    // A copy: opening changes the history.
    const wxString file = files[std::size_t(index)];
    open_project(fs::path(file.utf8_string()));
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused (the session ends) asks nothing.
    if (event.CanVeto() && !ask_save_changes())
        return;
    detach_renderer();
    if (application->renderer)
        application->renderer->stop();
    application->detach_windows();
    Destroy();
}

void MainFrame::OnExit(wxCommandEvent&)
{
    // Exactly like the window's close button, question included.
    Close(false);
}

void MainFrame::OnExportScene(wxCommandEvent&)
{
    const auto path = choose_save_path(this, _("Export SCENIX as..."), scenix_file_filter, ".scenix", fs::path());
    if (!path)
        return;
    // The graph is only read: rendering goes on meanwhile.
    try {
        scenix::write_scenix(std::filesystem::path(path->native()), nullptr, application->scene_graph);
    } catch (const std::exception& e) {
        message_box(file_failure_message(error_text(e.what()), *path), _("Can't export file"), wxOK | wxCENTRE);
    }
}

} // namespace app
