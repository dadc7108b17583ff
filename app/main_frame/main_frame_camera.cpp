// The main window's camera operations, click selection and the Edit menu's structural
// edits: each handler builds its command from the document (app/core/commands) and hands it
// to the command entry points; a refused request has told the user already.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/camera/current_camera.h"
#include "app/core/commands/asset_commands.h"
#include "app/core/commands/camera_commands.h"
#include "app/core/commands/visibility_commands.h"
#include "app/core/outliner/pick_selection.h"
#include "app/ui/selection_popup.h"

#include "render_api/hit.h"

#include <wx/menu.h>

namespace app {

namespace {

void run_recorded(MainFrame& frame, const plexo::iptr<command::i_command_t>& command)
{
    if (command)
        frame.execute_and_record_command(command);
}

// The popup's "Asset" and "Same Material" entries keep one id each for the whole run.
int asset_entry_id()
{
    static const int id = wxWindow::NewControlId();
    return id;
}

int same_material_entry_id()
{
    static const int id = wxWindow::NewControlId();
    return id;
}

} // namespace

void MainFrame::OnDelete(wxCommandEvent&) { run_recorded(*this, make_delete_command(*application)); }
void MainFrame::OnGroup(wxCommandEvent&) { run_recorded(*this, make_group_command(*application)); }
void MainFrame::OnUngroup(wxCommandEvent&) { run_recorded(*this, make_ungroup_command(*application)); }
void MainFrame::OnHide(wxCommandEvent&) { run_recorded(*this, make_hide_command(*application)); }
void MainFrame::OnUnhideAll(wxCommandEvent&) { run_recorded(*this, make_unhide_all_command(*application)); }

void MainFrame::show_selection_menu(wxMouseEvent& event, const vorta::hit_t& hit, std::set<std::shared_ptr<scenix::path_node_t>>& selected)
{
    wxWindow& over = canvas ? static_cast<wxWindow&>(*canvas) : static_cast<wxWindow&>(*this);
    const wxPoint at = event.GetPosition();
    const auto ask = [&](const std::vector<pick_group_t>& groups) {
        selection_popup_ids_t ids;
        ids.asset = asset_entry_id();
        ids.same_material = same_material_entry_id();
        auto cursor = popup_ids.cbegin();
        for (std::size_t i = 0; i < groups.size(); ++i)
            ids.groups.push_back(next_popup_id(cursor));
        const std::unique_ptr<wxMenu> menu = build_selection_popup(groups, ids);
        return selection_popup_answer(show_popup_menu(over, *menu, at), ids);
    };
    if (hit.is_hit())
        select_picked(application->scene_graph, hit.node, event.ShiftDown(), event.AltDown(), ask, selected);
}

bool MainFrame::get_current_camera(const scenix::box_t& box, scenix::path_node_ptr& node, plexo::any_map& params)
{
    return app::get_current_camera(*application, box, node, params);
}

void MainFrame::set_two_point_perspective()
{
    if (const auto command = make_two_point_perspective_command(*application))
        execute_command(command);
}

} // namespace app
