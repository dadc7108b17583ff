// The main window's side of the library window: assigning a library material to the
// selection.

#include "app/main_frame/main_frame.h"

#include "app/commands/multi_command.h"
#include "app/core/app_manager.h"
#include "app/core/message_box.h"
#include "app/library/image_thumbnail_item.h"
#include "app/library/material_file.h"

#include "scenix/commands.h"
#include "scenix/params.h"
#include "scenix/values.h"

#include <exception>
#include <iostream>

namespace app {

namespace {

// Assigning materials changes the scene and re-renders, refreshes the editor and the
// selection manager.
constexpr int assign_material_flags = 0x1233;

} // namespace

plexo::iptr<command::i_command_t> MainFrame::make_assign_material_command(const boost::filesystem::path& material_file)
{
    base_folder_set_t folders;
    for (const auto& folder : application->resource_paths())
        folders.insert(folder.string());
    plexo::any_map read;
    read_material(material_file.string(), folders, read);

    const auto& graph = application->scene_graph;
    const auto material = graph->make_params(scenix::merge(scenix::make_default_material(scenix::params::_principled_), read));
    std::vector<plexo::iptr<command::i_command_t>> children;
    for (const auto& node : application->selected_geometry_instances) {
        if (!plexo::iptr<scenix::i_geometry_instance_t>::query(node->get_node(), scenix::iid_geometry_instance))
            continue;
        children.push_back(scenix::create_node_params_command(graph, scenix::node_params_command_material, node,
                                                              node->get_material_params(), material));
    }
    if (children.empty())
        return nullptr;
    return create_multi_command(application, children, assign_material_flags);
}

void MainFrame::assign_material_to_selection(LibraryPage*, ImageThumbnailItem* item)
{
    // A material must not change under a drag or a camera move.
    if (!item || !std::dynamic_pointer_cast<idle_ui_status_t>(interaction))
        return;
    const wxString file = item->file_name();
    plexo::iptr<command::i_command_t> command;
    try {
        command = make_assign_material_command(boost::filesystem::path(file.utf8_string()));
    } catch (const std::exception& e) {
        std::cout << "Assign to Selection: " << file.utf8_string() << ": " << e.what() << std::endl;
        message_box(wxString::Format(_("Cannot read the material %s:\n%s"), file, wxString::FromUTF8(e.what())), _("Error"),
                    wxOK | wxICON_ERROR);
        return;
    }
    if (command)
        execute_and_record_command(command);
}

} // namespace app
