// The main window's side of the library window: assigning a library material to the
// selection, and items dragged from the library onto the viewport.

#include "app/main_frame/main_frame.h"

#include "app/core/commands/multi_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/assets/environment_from_image.h"
#include "app/core/render/scene_image_check.h"
#include "app/core/commands/selection_command.h"
#include "app/core/text/display_text.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/library.h"
#include "app/library/library_page.h"
#include "app/library/material_file.h"
#include "app/library/thumbnail_ctrl.h"
#include "app/ui/opt_out_box.h"

#include "render_api/hit.h"
#include "scenix/lookup.h"
#include "scenix/path.h"
#include "scenix/commands.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <wx/log.h>

#include <exception>
#include <iostream>
#include <stdexcept>

namespace app {

namespace {

// Assigning materials changes the scene and re-renders, refreshes the editor and the
// selection manager.
constexpr int assign_material_flags = 0x1233;
// A material drop also changes the selection (mask, outliner, selection manager).
constexpr int material_drop_flags = 0x1A33;

// Settings key for the glass performance warning. The stored value is the inverse of the opt-out
// tick, so a stored false means the user asked not to see the warning again.
const char* const glass_warning_key = "glass material warning";

// True only for a file inside the standard library's material folder whose name parameter is
// exactly one of the three glass names. A user-library copy of the same material never triggers
// the warning.
bool is_standard_glass(const app_manager_t& app, const boost::filesystem::path& file, const plexo::any_map& material)
{
    const auto folder = app.get_path(path_key::std_lib) / app.get_path(path_key::mat);
    // The boost path is passed through a string because scenix::base_path is given std::filesystem
    // folders.
    const std::filesystem::path std_folder(folder.string());
    // With the standard folder as the only base, any other result means the file lies outside it.
    if (scenix::base_path(file.string(), {std_folder}) != std_folder)
        return false;
    std::string name;
    const auto it = material.find(scenix::params::_name_);
    // A missing name, or a name of another type, leaves the string empty, and an empty string
    // matches none of the glass names.
    if (it != material.end() && it->second.type() == typeid(std::string))
        name = boost::any_cast<const std::string&>(it->second);
    return name == "Glass" || name == "LightGlass" || name == "HeavyGlass";
}

// Only a stored bool false returns false. A missing key or a value of another type reads as true,
// so a warning shows until it is explicitly turned off.
bool setting_or_true(const plexo::any_map& settings, const char* key)
{
    const auto it = settings.find(plexo::ustring(key));
    return it == settings.end() || it->second.type() != typeid(bool) || boost::any_cast<bool>(it->second);
}

// Whether `item` still belongs to `page`'s grid (the page may have reloaded since the press).
bool page_holds(LibraryPage* page, ImageThumbnailItem* item)
{
    // The pointer is only compared against the grid's items, never dereferenced. This lets a stale
    // item from before a reload be detected.
    auto* grid = page->get_thumbnail_ctrl();
    for (int i = 0; i < grid->GetCount(); ++i)
        if (grid->GetItem(i) == item)
            return true;
    return false;
}

} // namespace

// Reads the file with the resource paths as base folders. It merges the read parameters over a
// default principled material, so keys the file lacks take default values. It then builds one
// material command per selected instance whose node is a geometry instance. It returns null when
// no instance qualifies. Errors from read_material reach the caller.
plexo::iptr<command::i_command_t> MainFrame::make_assign_material_command(const boost::filesystem::path& material_file)
{
    base_folder_set_t folders;
    for (const auto& folder : application->resource_paths())
        folders.insert(folder.string());
    plexo::any_map read;
    read_material(material_file.string(), folders, read);

    const auto& graph = application->scene_graph;
    // One params object is shared by every child command.
    const auto material = graph->make_params(scenix::merge(scenix::make_default_material(scenix::params::_principled_), read));
    std::vector<plexo::iptr<command::i_command_t>> children;
    for (const auto& node : application->selected_geometry_instances) {
        if (!plexo::iptr<scenix::i_geometry_instance_t>::query(node->get_node(), scenix::iid_geometry_instance))
            continue;
        children.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_material, node,
                                                              node->get_material_params(), material));
    }
    // The caller checks for null and records nothing in that case.
    if (children.empty())
        return nullptr;
    // All children go into one multi command, so the assignment is executed and recorded as a
    // single command.
    return create_multi_command(application, children, assign_material_flags);
}

// The page argument is unused: the item alone names the file.
void MainFrame::assign_material_to_selection(LibraryPage*, ImageThumbnailItem* item)
{
    // A material must not change under a drag or a camera move.
    if (!item || !std::dynamic_pointer_cast<idle_ui_status_t>(interaction))
        return;
    const wxString file = item->file_name();
    plexo::iptr<command::i_command_t> command;
    try {
        // A read failure is printed and shown in a message box, and nothing is executed.
        command = make_assign_material_command(boost::filesystem::path(file.utf8_string()));
    } catch (const std::exception& e) {
        std::cout << "Assign to Selection: " << file.utf8_string() << ": " << e.what() << std::endl;
        message_box(wxString::Format(_("Cannot read the material %s:\n%s"), file, display_text(e.what())), _("Error"),
                    wxOK | wxICON_ERROR);
        return;
    }
    if (command)
        execute_and_record_command(command);
}

void MainFrame::start_library_item_drag(LibraryPage* page, ImageThumbnailItem* item)
{
    // The page and item pointers are stored as integers in the drag status. OnLeftUp casts them
    // back.
    start_library_drag(reinterpret_cast<std::uintptr_t>(page), reinterpret_cast<std::uintptr_t>(item));
    // The grab cursor is set only if start_library_drag actually put a library drag status in
    // place.
    if (canvas && application->library && dynamic_cast<const library_drag_ui_status_t*>(interaction.get()))
        canvas->SetCursor(application->library->get_grab_cursor());
}

void MainFrame::library_drop(wxMouseEvent& event, LibraryPage* page, ImageThumbnailItem* item)
{
    // The item pointer comes from the press. If the page no longer holds it, the drop is ignored.
    if (!page || !item || !page_holds(page, item))
        return;
    const wxString name = item->file_name();
    // Any exception from the drop, including the image check, becomes one message instead of
    // escaping the mouse handler.
    try {
        drop_library_file(event, page->get_type(), boost::filesystem::path(name.utf8_string()));
    } catch (const std::exception& e) {
        show_drop_failure(name, e.what());
    }
}

// Logged and shown to the user. It is also used from the deferred asset placement, where no caller
// can catch the exception.
void MainFrame::show_drop_failure(const wxString& file, const std::string& reason)
{
    wxLogMessage("Library drop: %s: %s", file, display_text(reason));
    message_box(wxString::Format(_("Cannot add %s to the scene:\n%s"), file, display_text(reason)), _("Error"),
                wxOK | wxICON_ERROR);
}

// Dispatches on the library kind. Environments, backgrounds and materials collect commands and run
// them as one multi command. Assets are placed later. Cancelled questions, missed picks and read
// failures return without changing the scene.
void MainFrame::drop_library_file(wxMouseEvent& event, const plexo::ustring& kind, const boost::filesystem::path& file)
{
    const auto& graph = application->scene_graph;
    // The path as the scene graph stores it is used for the new textures. The raw file is still
    // used for the image check and the material read.
    const std::string scene_file = graph->make_resource_path(file.string()).string();
    namespace p = scenix::params;

    // Checked before anything changes: the render core would drop a damaged picture without
    // a word, or fail on it only at the command's end, with the scene changed.
    if (kind == path_key::env || kind == path_key::bkg) {
        if (const std::string problem = scene_image_problem(file); !problem.empty())
            throw std::runtime_error(_("the image cannot be read: ").utf8_string() + problem);
    }

    std::vector<plexo::iptr<command::i_command_t>> commands;
    // Stays at the plain material flags unless a selection command is added to the list.
    int flags = assign_material_flags;
    if (kind == path_key::env) {
        const auto params = graph->get_params();
        plexo::any_map scene = params ? params->get() : plexo::any_map();
        // The question is asked only when a background exists. Cancel returns before any command
        // is built. No keeps the background but still replaces the environment light.
        if (scene.count(p::_background_)) {
            const int answer = message_box(_("Replace the current background with the new environment?"), _("Warning"),
                                           wxYES_NO | wxCANCEL | wxICON_WARNING);
            if (answer == wxCANCEL)
                return;
            if (answer == wxYES) {
                scene.erase(p::_background_);
                commands.push_back(scenix::create_scenix_params_command(graph, 0, params, graph->make_params(scene)));
            }
        }
        // Any existing HDRI light is removed in the same list, ahead of adding the new one.
        const auto [transform, light] = scenix::find_light_by_type(graph, p::_hdri_);
        if (transform)
            commands.push_back(scenix::create_node_command(graph, scenix::node_command_remove, {transform, light}));
        const auto [new_transform, new_light] = environment_from_image(graph, application->render_scene, scene_file, 0.8f, 1.2f);
        commands.push_back(scenix::create_node_command(graph, scenix::node_command_add, {new_transform, new_light}));
    } else if (kind == path_key::bkg) {
        const auto params = graph->get_params();
        plexo::any_map scene = params ? params->get() : plexo::any_map();
        // Any earlier background entry is overwritten whole, not merged.
        scene[p::_background_] = plexo::any_map{{p::_name_, std::string("Background")},
                                                {p::_type_, p::_hdri_},
                                                {p::_image_, scenix::make_image_texture(scene_file, scenix::math::vec3f(1, 1, 1), {})}};
        commands.push_back(scenix::create_scenix_params_command(graph, 0, params, graph->make_params(scene)));
    } else if (kind == path_key::ast) {
        // Placed once the drag's own events are over, from a copy of the release.
        CallAfter([this, drop = wxMouseEvent(event), file] {
            try {
                position_asset(drop, file);
            } catch (const std::exception& e) {
                show_drop_failure(display_path(file), e.what());
            }
        });
        // No command is collected here; placement happens in the deferred call.
        return;
    } else if (kind == path_key::mat) {
        const vorta::hit_t hit = pick_at_film(mouse_to_film(event));
        // A release over empty image does nothing, and the file is not even read.
        if (!hit.is_hit())
            return;
        base_folder_set_t folders;
        for (const auto& folder : application->resource_paths())
            folders.insert(folder.string());
        plexo::any_map read;
        // Handled here rather than thrown, so the message shows the display path.
        try {
            read_material(file.string(), folders, read);
        } catch (const std::exception& e) {
            std::cout << "Material drop: " << file.string() << ": " << e.what() << std::endl;
            message_box(wxString::Format(_("Cannot read the material %s:\n%s"), display_path(file), display_text(e.what())),
                        _("Error"), wxOK | wxICON_ERROR);
            return;
        }
        const plexo::any_map material = scenix::merge(scenix::make_default_material(p::_principled_), read);
        scenix::path_node_set_t targets;
        // The menu fills targets. Without a hit node, targets stay empty.
        if (hit.node)
            show_selection_menu(event, hit, targets);
        if (!targets.empty()) {
            const auto object = graph->make_params(material);
            for (const auto& node : targets)
                commands.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_material, node,
                                                                      node->get_material_params(), object));
            // The dropped-on objects also become the selection, in the same multi command.
            commands.push_back(create_selection_command(application, application->selection, targets, 0));
            flags = material_drop_flags;
        }
        // This runs even when no target was chosen, so the warning can appear without a change to
        // the scene.
        if (setting_or_true(application->settings, glass_warning_key) && is_standard_glass(*application, file, material)) {
            const bool ticked = show_opt_out_box(
                {this,
                 _("Performance Warning: the \"Glass\" material is best suited for simulating refraction on thick "
                   "objects, such as glasses, bottles or solid glass items.\nFor thin glass plates, such as "
                   "windows or glass panels, the \"Thin Glass\" material is highly recommended."),
                 _("Warning"), wxOK | wxCENTRE | wxICON_WARNING, _("Don't show this message again")});
            // Ticking the box stores false, which setting_or_true then reads as off.
            application->merge_settings({{plexo::ustring(glass_warning_key), !ticked}});
        }
    }
    // For example, a material drop where the menu chose nothing returns here, after any warning.
    if (commands.empty())
        return;
    // The drag came from the library window, so the main window is brought forward before the
    // command runs.
    Raise();
    SetFocus();
    execute_and_record_command(create_multi_command(application, commands, flags));
}

} // namespace app
