/*
 * Runs the job on the calling thread with a reporter that drops each report and always answers
 * true, so the job is never cancelled.
 */
#include "app/core/jobs/job_runner.h"

namespace app {

void run_job_here(const std::string&, const std::string&, std::int64_t, const job_t& job)
{
    job([](std::int64_t, const std::string&) { return true; });
}

} // namespace app
