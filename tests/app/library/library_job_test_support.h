#pragma once

// What the library job tests share: a job progress that records every report and can
// cancel at a chosen one, and file digests to show that files of earlier runs are intact.

#include "app/core/jobs/job_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace library_test {

class recording_progress_t : public app::job_progress_t {
public:
    using report_t = std::pair<std::int64_t, std::string>;

    // Cancels at the first report for which `when` answers true (that report already
    // answers false).
    explicit recording_progress_t(std::function<bool(const report_t&)> when = {}) : cancel_when(std::move(when)) {}

    bool update(std::int64_t value, const std::string& message) override
    {
        std::lock_guard lock(mutex);
        list.emplace_back(value, message);
        if (!cancelled && cancel_when && cancel_when(list.back()))
            cancelled = true;
        return !cancelled;
    }
    bool is_cancelled() const override
    {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    std::vector<report_t> reports() const
    {
        std::lock_guard lock(mutex);
        return list;
    }

private:
    mutable std::mutex mutex;
    std::function<bool(const report_t&)> cancel_when;
    std::vector<report_t> list;
    bool cancelled = false;
};

// The SHA-256 of a file as sha256sum prints it.
inline std::string sha256_of(const std::filesystem::path& file)
{
    const std::string command = "sha256sum -b '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char digest[65] = {};
    const std::size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, read);
}

// The digest of every regular file below `folder`, by path relative to it.
inline std::map<std::string, std::string> digests_below(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> digests;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            digests[std::filesystem::relative(entry.path(), folder).string()] = sha256_of(entry.path());
    return digests;
}

} // namespace library_test
