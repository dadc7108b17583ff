#pragma once

// How the application core runs a long job while the user waits. The core has no
// windows: the user interface installs a runner that shows a progress dialog; without
// one the job runs on the calling thread and its reports go nowhere.

#include <cstdint>
#include <functional>
#include <string>

namespace app {

// A progress report (value up to the job's range, a UTF-8 message); false once the user
// has cancelled.
using progress_report_t = std::function<bool(std::int64_t value, const std::string& message)>;
using job_t = std::function<void(const progress_report_t& report)>;
// Runs `job` to its end before returning; the job's exception reaches the caller.
using job_runner_t = std::function<void(const std::string& title, const std::string& message, std::int64_t range, const job_t& job)>;

void run_job_here(const std::string& title, const std::string& message, std::int64_t range, const job_t& job);

} // namespace app
