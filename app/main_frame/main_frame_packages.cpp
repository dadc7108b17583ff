// The main window's standard-library update.

#include "app/main_frame/main_frame.h"

#include "app/core/application/app_manager.h"

namespace app {

void MainFrame::OnUpdateStdLib(wxCommandEvent&)
{
    application->update_standard_library();
}

} // namespace app
