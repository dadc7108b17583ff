#pragma once

// The download run behind the progress dialog: the chosen packages, one after another,
// are fetched into a private temporary archive each and unpacked into their library
// folders. It runs on the dialog's job thread.

#include "app/core/jobs/job_progress.h"
#include "app/update/http_options.h"
#include "app/update/package_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct download_result_t {
    bool cancelled = false;
    // The package whose download or unpacking failed, and why; empty when none failed.
    std::wstring failed_package;
    std::string reason;
};

// The progress range of a run: the total of the chosen packages' listed sizes, kept
// within the dialog's 64-bit range (a total too large saturates) and at least 1.
std::int64_t download_range(const std::vector<package_record_t>& chosen);

// Downloads and unpacks `chosen` in order from root + "/" + url, with `options` (the
// update transfers' options: https only, the trusted authorities, time-outs). Each
// package that is installed raises `stats.downloaded`. The run ends at the first package
// that fails (a transfer error, an HTTP error status, a size other than the listed one, an
// archive that cannot be unpacked) or when the user cancels; the packages installed
// before stay. Reports on `progress` stay below `range` while the run goes on (so the
// dialog stays up while the last archive is unpacked), and the run ends with exactly one
// report of `range`: "Cancelled" or "Done".
download_result_t download_packages(const std::vector<package_record_t>& chosen, const std::string& root,
                                    const http_options_t& options, job_progress_t& progress, std::int64_t range,
                                    package_stats_t& stats);

} // namespace app
