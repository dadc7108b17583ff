// Create Hair Patch: the selected meshes become the surfaces the hair dialog grows on.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/core/asset_from_geometry.h"
#include "app/core/message_box.h"
#include "app/tools/hair_dlg.h"

#include "scenix/params.h"

#include <wx/intl.h>

namespace app {

void MainFrame::OnCreateHairPatch(wxCommandEvent&)
{
    plexo::iptr<scenix::i_scenix_t> surfaces;
    std::uint64_t count = 0;
    make_asset_from_geometry(surfaces, application->selected_geometry_instances, count);
    if (count == 0) {
        message_box(_("No suitable surface selected. Please select one or more surfaces first."), _("Error"), wxOK | wxICON_ERROR);
        return;
    }
    // The count starts small at every opening, whatever was left last time, so that the
    // first patch appears quickly.
    plexo::any_map params = hair_params;
    params[scenix::params::_hair_count_] = 100;
    params[scenix::params::_surfaces_] = plexo::iptr<plexo::i_unknown_t>::query(surfaces, plexo::iid_unknown);
    HairDlg dialog(this, application, params, _("Create Hair Patch"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
    dialog.ShowModal();
    hair_params = dialog.get_params();
}

} // namespace app
