#pragma once

#include "app/core/jobs/job_progress.h"
#include "app/core/jobs/job_runner.h"

class wxWindow;

namespace app {

// A runner that shows each job behind a modal progress dialog (no Cancel button)
// centred over `parent`. A job that ends without its final report still closes the
// dialog.
job_runner_t make_progress_dialog_runner(wxWindow* parent);

class ProgressDialog;

// A job's view of a ProgressDialog (texts in UTF-8).
class dialog_job_progress_t final : public job_progress_t {
public:
    explicit dialog_job_progress_t(ProgressDialog& dialog) : m_dialog(dialog) {}
    bool update(std::int64_t value, const std::string& message) override;
    bool is_cancelled() const override;

private:
    ProgressDialog& m_dialog;
};

// A runner for jobs the user may cancel: a modal progress dialog of range 100 with a Cancel
// button, centred over `parent`. A job that ends without its final report still closes it.
cancellable_job_runner_t make_cancellable_dialog_runner(wxWindow* parent);

} // namespace app
