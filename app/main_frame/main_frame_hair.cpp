// Create Hair Patch: the selected meshes become the surfaces the hair dialog grows on.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/main_frame/selected_surfaces.h"
#include "app/tools/hair_dlg.h"

#include "scenix/params.h"

#include <wx/intl.h>

namespace app {

void MainFrame::OnCreateHairPatch(wxCommandEvent&)
{
    const auto surfaces = selected_surfaces_or_report(*application);
    if (!surfaces)
        return;
    // The count starts small at every opening, whatever was left last time, so that the
    // first patch appears quickly.
    plexo::any_map params = hair_params;
    params[scenix::params::_hair_count_] = 100;
    params[scenix::params::_surfaces_] = surfaces;
    HairDlg dialog(this, application, params, _("Create Hair Patch"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    dialog.ShowModal();
    hair_params = dialog.get_params();
}

} // namespace app
