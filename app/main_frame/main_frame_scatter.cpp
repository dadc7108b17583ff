// Scatter Assets: the selected meshes become the surfaces of the Scatter dialog.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/core/asset_from_geometry.h"
#include "app/core/message_box.h"
#include "app/tools/scatter_dlg.h"

#include "scenix/params.h"

#include <wx/intl.h>

namespace app {

void MainFrame::OnScatterAssets(wxCommandEvent&)
{
    plexo::iptr<scenix::i_scenix_t> surfaces;
    std::uint64_t count = 0;
    make_asset_from_geometry(surfaces, application->selected_geometry_instances, count);
    if (count == 0) {
        message_box(_("No suitable surface selected. Please select one or more surfaces first."), _("Error"), wxOK | wxICON_ERROR);
        return;
    }
    plexo::any_map settings = scatter_params;
    settings[scenix::params::_instance_count_] = 1;
    settings[scenix::params::_surfaces_] = plexo::iptr<plexo::i_unknown_t>::query(surfaces, plexo::iid_unknown);
    ScatterDlg dialog(this, application, settings, _("Scatter"), wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    dialog.ShowModal();
    scatter_params = dialog.get_params();
}

} // namespace app
