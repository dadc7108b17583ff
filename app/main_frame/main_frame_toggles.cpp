// Handlers that switch a view option or bring up another window or service: fit viewport,
// the outliner and the selection manager, and the online help.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"
#include "app/core/document/app_keys.h"
#include "app/core/document/param_access.h"
#include "app/core/help/online_help.h"
#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"
#include "app/core/text/open_with_desktop.h"

#include <wx/intl.h>

namespace app {

void MainFrame::OnFitViewport(wxCommandEvent&)
{
    bool fit = false;
    try_get_param(application->document_settings, document_key::fit_viewport, fit);
    // A view preference, not an edit of the scene: no command, nothing to undo.
    application->set_document_params({{document_key::fit_viewport, !fit}});
    update_render_mode_menu();
    update_scroll_bars();
    update_gizmo();
    Refresh(true);
}

void MainFrame::OnSelectionManager(wxCommandEvent&) { show_selection_manager(); }
void MainFrame::OnOutliner(wxCommandEvent&) { show_outliner(); }

void MainFrame::OnOnlineHelp(wxCommandEvent&)
{
    const std::string address = online_help_address(application->settings);
    if (!is_web_address(address)) {
        message_box(_("The online help address is not an http:// or https:// address:") + "\n" + display_text(address),
                    _("Online Help"), wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    if (!open_with_desktop(address))
        message_box(_("The web browser could not be started to show:") + "\n" + display_text(address),
                    _("Online Help"), wxOK | wxICON_ERROR | wxCENTRE);
}

} // namespace app
