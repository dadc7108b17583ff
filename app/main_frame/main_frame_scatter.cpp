// Scatter Assets: the selected meshes become the surfaces of the Scatter dialog.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/main_frame/selected_surfaces.h"
#include "app/tools/scatter_dlg.h"

#include "scenix/params.h"

#include <wx/intl.h>

namespace app {

// Returns without opening the dialog when selected_surfaces_or_report gives an empty result.
void MainFrame::OnScatterAssets(wxCommandEvent&)
{
    const auto surfaces = selected_surfaces_or_report(*application);
    if (!surfaces)
        return;
    // Starts from the settings kept from the last use of the dialog. The instance count is reset
    // to 1 each time, and the current selection replaces any earlier surfaces.
    plexo::any_map settings = scatter_params;
    settings[scenix::params::_instance_count_] = 1;
    settings[scenix::params::_surfaces_] = surfaces;
    ScatterDlg dialog(this, application, settings, _("Scatter"), wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    dialog.ShowModal();
    // The dialog's parameters are stored whatever ShowModal returns, so the next call starts from
    // them.
    scatter_params = dialog.get_params();
}

} // namespace app
