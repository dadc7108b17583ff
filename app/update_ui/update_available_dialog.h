#pragma once

// "Update Available": offers a newer release with the choice to download it, skip it or
// be reminded later. A dialog of the program's own, so that the three answers carry their
// own labels and the close box and Escape mean "Remind me later".

#include "app/update/release_manager.h"

#include <wx/dialog.h>

#include <memory>

namespace app {

class UpdateAvailableDialog : public wxDialog {
public:
    explicit UpdateAvailableDialog(wxWindow* parent);
};

// Shows the dialog over `parent` and returns the answer.
release_answer_t ask_update_available(wxWindow* parent);

// What the release check needs of the main window: replies reach the GUI thread through the
// window's queued calls, the offer is this dialog over it, and "Download" hands the page to
// `open_page` (the program's call of the desktop's opener).
release_ui_t make_release_ui(wxWindow* main_window, std::function<void(const std::string&)> open_page);

// Closing `main_window` drops the check's transfers (every queued transfer of its client),
// so no reply reaches the window after it has gone; the window's own close handling runs
// as well.
void cancel_release_check_on_close(wxWindow* main_window, std::shared_ptr<release_manager_t> check);

} // namespace app
