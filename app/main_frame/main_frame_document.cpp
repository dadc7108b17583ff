// The document side of the main window as start-up needs it: open a project or make a
// new document, import the model of the command line and start rendering. Closing stops
// the renderer for good.

#include "app/main_frame/main_frame.h"

#include "app/core/app_keys.h"
#include "app/core/app_manager.h"
#include "app/core/message_box.h"
#include "app/core/model_placement.h"
#include "app/core/unrecognized_format.h"

#include "render_api/i_guiding_trees.h"
#include "render_api/i_renderer.h"
#include "render_api/ids.h"

#include <wx/intl.h>

#include <boost/any.hpp>

namespace fs = boost::filesystem;

namespace app {

void MainFrame::init(const plexo::any_map& command_line)
{
    // Opening a project attaches the window to its renderer, as a new document does here.
    if (const auto it = command_line.find(command_line_key::project); it != command_line.end()) {
        open_project(fs::path(boost::any_cast<const std::string&>(it->second)));
    } else {
        application->new_scene();
        attach_renderer();
        update_outliner_controls();
        update_selection_manager_controls();
    }
    if (const auto it = command_line.find(command_line_key::import_file); it != command_line.end())
        import_model(fs::path(boost::any_cast<const std::string&>(it->second)));
    if (application->renderer)
        application->renderer->resume();
    update_render_mode_menu();
}

bool MainFrame::open_project(const fs::path& file)
{
    detach_renderer();
    if (application->renderer)
        application->renderer->lock();
    wxString failure;
    try {
        application->open_scene(file);
        attach_renderer();
        // The side windows show the new document.
        update_outliner_controls();
        update_selection_manager_controls();
        application->history->add_file(wxString::FromUTF8(file.string()));
        return true;
    } catch (const core::unrecognized_format&) {
        failure = _("Unrecognized file format");
    } catch (const std::exception&) {
        failure = _("Can't open file");
    }
    // The document stays; so does its renderer, which runs on.
    if (application->renderer)
        application->renderer->unlock({}, false);
    attach_renderer();
    message_box(failure + "\n" + wxString::FromUTF8(file.string()), _("Open Project"));
    return false;
}

bool MainFrame::import_model(const fs::path& file)
{
    const auto& renderer = application->renderer;
    if (!renderer)
        return false;
    // The render scene takes the graph's changes over when the renderer is unlocked.
    renderer->lock();
    bool imported = false;
    try {
        imported = add_model_to_scene(application->scene_graph, file);
    } catch (...) {
        renderer->unlock({}, false);
        throw;
    }
    renderer->unlock({}, false);
    if (!imported)
        message_box(_("Can't import file") + "\n" + wxString::FromUTF8(file.string()), _("Import Model"));
    return imported;
}

void MainFrame::show_sd_tree(bool on)
{
    show_debug_object("sd tree", sd_tree, on);
    canvas->set_sd_tree_view(plexo::iptr<vorta::i_sd_tree_t>::query(sd_tree, vorta::iid_sd_tree));
}

void MainFrame::show_c_tree(bool on)
{
    show_debug_object("c tree", c_tree, on);
    canvas->set_c_tree_view(plexo::iptr<vorta::i_c_tree_t>::query(c_tree, vorta::iid_c_tree));
}

void MainFrame::show_light_bvh(bool on)
{
    show_debug_object("light bvh", light_bvh, on);
    canvas->set_light_bvh_view(plexo::iptr<vorta::i_light_bvh_t>::query(light_bvh, vorta::iid_light_bvh));
}

// On: the renderer's object of that name, when it has one (otherwise nothing changes). Off:
// dropped.
void MainFrame::show_debug_object(const char* name, plexo::iptr<vorta::i_object_t>& kept, bool on)
{
    if (on) {
        plexo::iptr<vorta::i_object_t> object;
        if (!application->renderer || !application->renderer->get_object(plexo::ustring(name), object) || !object)
            return;
        kept = object;
    } else {
        kept = nullptr;
    }
    update_gl_canvas();
}

void MainFrame::OnClose(wxCloseEvent&)
{
    // Nothing in this window changes the document yet, so there is nothing to ask before
    // closing; the renderer stops for good and the controller forgets the windows.
    detach_renderer();
    if (application->renderer)
        application->renderer->stop();
    application->detach_windows();
    Destroy();
}

void MainFrame::OnExit(wxCommandEvent&)
{
    // Exactly like the window's close button.
    Close(false);
}

} // namespace app
