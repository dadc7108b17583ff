#include "app/ui/progress_job_runner.h"

#include "app/ui/progress_dialog.h"

#include <wx/intl.h>

namespace app {

job_runner_t make_progress_dialog_runner(wxWindow* parent)
{
    return [parent](const std::string& title, const std::string& message, std::int64_t range, const job_t& job) {
        ProgressDialog dialog(wxGetTranslation(wxString::FromUTF8(title)), wxGetTranslation(wxString::FromUTF8(message)), range, parent, 6);
        dialog.CentreOnParent(wxBOTH);
        dialog.run([&] {
            job([&](std::int64_t value, const std::string& text) { return dialog.update(value, wxString::FromUTF8(text)); });
            // Ignored when the job made its final report already.
            dialog.update(range, _("Done"));
        });
    };
}

} // namespace app
