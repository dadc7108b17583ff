/*
 * Builds the package UI the update manager calls. Queued calls run later on the main window
 * through CallAfter, the choice of packages is the download dialog, and a download job runs inside
 * a progress dialog made for that call.
 */
#include "app/update_ui/package_check_window.h"

#include "app/core/application/app_manager.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/progress_job_runner.h"
#include "app/update/package_startup.h"
#include "app/update_ui/download_dialog.h"

#include <wx/intl.h>

namespace app {

package_ui_t make_package_ui(wxWindow* main_window)
{
    return {[main_window](std::function<void()> call) { main_window->CallAfter(std::move(call)); },
            [main_window](const std::vector<package_record_t>& offered) { return choose_packages(main_window, offered); },
            [main_window](std::int64_t range, const std::function<void(job_progress_t&)>& job) {
                ProgressDialog dialog(_("Downloading packages..."), wxEmptyString, range, main_window, 7);
                dialog.Centre(wxBOTH);
                dialog_job_progress_t progress(dialog);
                dialog.run([&] { job(progress); });
            }};
}

void make_update_manager_over(wxWindow* main_window, app_manager_t& app)
{
    make_update_manager(app, make_package_ui(main_window));
    // The shared manager is captured by value, so it lives as long as the binding. Skip lets the
    // window's own close handling run after the cancel.
    main_window->Bind(wxEVT_CLOSE_WINDOW, [check = app.update_manager](wxCloseEvent& event) {
        check->cancel();
        event.Skip();
    });
}

} // namespace app
