// Dropping a library asset on the image: the asset enters the scene where the pointer
// was, at once with the document's placement settings, or, with Ctrl held, through the
// "Position Asset" dialog.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/assets/asset_drop.h"
#include "app/core/assets/asset_placement.h"
#include "app/core/commands/multi_command.h"
#include "app/core/commands/selection_command.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/text/display_text.h"
#include "app/library/library.h"
#include "app/tools/asset_drop_dlg.h"

#include "scenix/commands.h"

namespace app {

// Nothing is added without a renderer, because the drop point comes from a ray the renderer casts
// through the pointer; an asset file that make_asset_drop cannot read is reported and dropped.
void MainFrame::position_asset(wxMouseEvent event, const boost::filesystem::path& asset_file)
{
    const auto& graph = application->scene_graph;
    const auto& renderer = application->renderer;
    if (!renderer)
        return;
    asset_drop_t drop;
    if (!make_asset_drop(graph, application->asset_manager, asset_file, drop)) {
        show_drop_failure(display_path(asset_file), _("the file cannot be read as an asset").utf8_string());
        return;
    }

    const vorta::ray ray = renderer->generate_ray(mouse_to_film(event), {0.5f, 0.5f}, 0.f, 2);
    // The hit starts at the origin with a +z normal, so it holds defined values wherever intersect
    // does not fill it in.
    vorta::hit_t hit;
    hit.position = {0.f, 0.f, 0.f};
    hit.normal = {0.f, 0.f, 1.f};
    renderer->intersect(ray, hit);

    // The document's stored placement settings, if it holds any, pass through
    // sanitize_placement_settings before either the dialog or compute_placement sees them.
    plexo::any_map settings;
    try_get_param(application->document_settings, document_key::ast_dlg, settings);
    sanitize_placement_settings(settings);

    if (event.ControlDown()) {
        // The dialog belongs to the library window when that window exists, and to the main window
        // otherwise.
        wxWindow* parent = application->library ? static_cast<wxWindow*>(application->library) : this;
        AssetDropDlg dialog(parent, application, *this, settings, ray, hit, drop.instance, drop.nodes, drop.box,
                            _("Position Asset"), wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxSTAY_ON_TOP |
                                wxSIMPLE_BORDER | wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
        // A declined restart question added nothing: there is nothing to position.
        if (!dialog.is_placed())
            return;
        dialog.CentreOnParent();
        dialog.ShowModal();
        return;
    }

    // Without Ctrl the placement is computed from the asset's box, the ray and the hit, and
    // written into the instance's transform. Adding the nodes and selecting them then run and are
    // recorded as a single multi command.
    plexo::any_map placement;
    compute_placement(drop.box, ray, hit, settings, placement);
    drop.instance->set_transform_params(graph->make_params(placement));
    execute_and_record_command(create_multi_command(
        application,
        {scenix::create_node_command(graph, scenix::node_command_add, drop.nodes),
         create_selection_command(application, application->selection, drop.nodes, 0)},
        AssetDropDlg::add_remove_flags));
}

} // namespace app
