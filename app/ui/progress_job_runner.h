#pragma once

#include "app/core/job_runner.h"

class wxWindow;

namespace app {

// A runner that shows each job behind a modal progress dialog (no Cancel button)
// centred over `parent`. A job that ends without its final report still closes the
// dialog.
job_runner_t make_progress_dialog_runner(wxWindow* parent);

} // namespace app
