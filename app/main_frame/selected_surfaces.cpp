/*
 * Builds the surfaces graph from the app's selected geometry instances and tells the user about an
 * empty selection instead of handing back an empty graph.
 */
#include "app/main_frame/selected_surfaces.h"

#include "app/core/application/app_manager.h"
#include "app/core/jobs/message_box.h"
#include "app/core/scatter/asset_from_geometry.h"

#include <wx/intl.h>

namespace app {

plexo::iptr<plexo::i_unknown_t> selected_surfaces_or_report(const app_manager_t& app)
{
    plexo::iptr<scenix::i_scenix_t> surfaces;
    std::uint64_t count = 0;
    make_asset_from_geometry(surfaces, app.selected_geometry_instances, count);
    // A count of zero means no instance gave a surface, and the caller then gets null.
    if (count == 0) {
        message_box(_("No suitable surface selected. Please select one or more surfaces first."), _("Error"), wxOK | wxICON_ERROR);
        return {};
    }
    return plexo::iptr<plexo::i_unknown_t>::query(surfaces, plexo::iid_unknown);
}

} // namespace app
