#pragma once

// The standard-library check as the program runs it: the download dialog and the progress
// dialog over the main window, and replies queued to it.

#include "app/update/update_manager.h"

class wxWindow;

namespace app {

class app_manager_t;

// Replies reach the GUI thread through the window's queued calls; packages are chosen in
// the "Downloads available" dialog and downloaded behind "Downloading packages...".
package_ui_t make_package_ui(wxWindow* main_window);

// Makes `app.update_manager` over `main_window` (see make_update_manager). Closing the
// window drops the check's transfers, so no dialog opens after it has gone.
void make_update_manager_over(wxWindow* main_window, app_manager_t& app);

} // namespace app
