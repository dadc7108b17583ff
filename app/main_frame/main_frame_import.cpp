// Model import and asset packages from the main window's menus and shortcuts.

#include "app/main_frame/main_frame.h"

#include "app/core/app_manager.h"
#include "app/core/asset_package.h"
#include "app/core/import_formats.h"
#include "app/main_frame/pause_guard.h"
#include "app/ui/file_chooser.h"
#include "app/ui/progress_job_runner.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

namespace app {

void MainFrame::OnMakeAssetPackage(wxCommandEvent& event)
{
    event.Skip();
    const auto chosen = choose_file({this, _("Select package file"), wxString(), wxString(), case_blind_filter(asset_package_filter),
                                     wxFD_OPEN});
    if (!chosen)
        return;
    // The renderer rests while the package's previews render; a renderer the user had
    // paused stays paused.
    pause_guard paused(application->renderer.get(), [this] { update_render_mode_menu(); });
    make_asset_package(*application, boost::filesystem::path(chosen->utf8_string()), make_cancellable_dialog_runner(this));
}

} // namespace app
