// The main window's Downloads menu commands that are built.

#include "app/main_frame/main_frame.h"

#include "app/update_ui/downloads_dialog.h"

namespace app {

void MainFrame::OnDownloadSettings(wxCommandEvent&)
{
    edit_download_settings(this, *application);
}

} // namespace app
