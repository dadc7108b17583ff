#pragma once

// The release check as the program runs it at start-up: over the main window, with the
// page of a new release handed to the desktop's opener.

#include <functional>
#include <string>

class wxWindow;

namespace app {

class app_manager_t;

// Opens the release page in the user's browser through the desktop's opener, the address
// as its one argument. Only an https:// address is opened: anything else in the setting
// (a file, an option-like text) is refused with an error in the log. False when nothing
// was started.
bool open_release_page(const std::string& page);

// Makes the shared HTTP client and the release check from the settings (see
// start_release_check), with the "Update Available" dialog over `main_window`, replies
// queued to it and "Download" opening the page with open_release_page. Closing
// `main_window` drops the check, so nothing reaches the window after it has gone. `after`
// runs as start_release_check says: after the answer is stored, or without a list address.
void start_release_check_over(wxWindow* main_window, app_manager_t& app, std::function<void()> after);

} // namespace app
