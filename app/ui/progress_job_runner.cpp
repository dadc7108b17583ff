#include "app/ui/progress_job_runner.h"

#include "app/core/text/display_text.h"
#include "app/ui/progress_dialog.h"

#include <wx/intl.h>

namespace app {

job_runner_t make_progress_dialog_runner(wxWindow* parent)
{
    return [parent](const std::string& title, const std::string& message, std::int64_t range, const job_t& job) {
        ProgressDialog dialog(wxGetTranslation(wxString::FromUTF8(title)), wxGetTranslation(wxString::FromUTF8(message)), range, parent, 6);
        dialog.CentreOnParent(wxBOTH);
        const std::string done = _("Done").utf8_string(); // translated here: the job runs on a thread of its own
        dialog.run([&] {
            job([&](std::int64_t value, const std::string& text) { return dialog.update(value, display_text(text)); });
            // Ignored when the job made its final report already.
            dialog.update(range, wxString::FromUTF8(done));
        });
    };
}

bool dialog_job_progress_t::update(std::int64_t value, const std::string& message)
{
    return m_dialog.update(value, display_text(message));
}

bool dialog_job_progress_t::is_cancelled() const
{
    return m_dialog.is_cancelled();
}

cancellable_job_runner_t make_cancellable_dialog_runner(wxWindow* parent)
{
    return [parent](const std::string& title, const std::string& message, const cancellable_job_t& job) {
        constexpr std::int64_t range = 100;
        ProgressDialog dialog(wxString::FromUTF8(title), wxString::FromUTF8(message), range, parent, 7);
        dialog.CentreOnParent(wxBOTH);
        // Made here, on the GUI thread: it translates the job's words.
        dialog_job_progress_t progress(dialog);
        dialog.run([&] {
            job(progress);
            dialog.update(range, wxString::FromUTF8(progress.texts().done)); // ignored after the job's own final report
        });
        return dialog.is_cancelled();
    };
}

} // namespace app
