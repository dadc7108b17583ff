/*
 * Runs the folder-import copy on a progress dialog's thread. Each file is reported, given a free
 * name at its source-relative place under the destination, and copied, with failures collected
 * along with their reasons. At the end the failures go into one error box, the dialog gets its
 * closing word, and the failed files are returned.
 */
#include "app/core/materials/folder_copy_job.h"

#include "app/core/jobs/job_message_box.h"
#include "app/core/text/display_text.h"
#include "app/core/text/unique_path.h"

#include <wx/intl.h>

#include <boost/filesystem/operations.hpp>

#include <cstdint>

namespace app {

namespace fs = boost::filesystem;

namespace {

void ensure_folder(const fs::path& folder)
{
    boost::system::error_code ec;
    const auto status = fs::status(folder, ec);
    // Any status error counts as missing, so creating the folder is attempted.
    if (ec || !fs::exists(status))
        fs::create_directories(folder, ec); // a failure shows as the copy's failure
}

// "name: reason" lines of the files that failed, at most a screenful.
wxString failure_list(const std::vector<std::pair<fs::path, std::string>>& failures)
{
    constexpr std::size_t shown = 20;
    wxString text;
    // With 25 failures, 20 lines are shown and then "... (5 more)".
    for (std::size_t i = 0; i < failures.size() && i < shown; ++i)
        text += "\n" + display_path(failures[i].first) + ": " + display_text(failures[i].second);
    if (failures.size() > shown)
        text += wxString::Format("\n... (%zu more)", failures.size() - shown);
    return text;
}

} // namespace

std::vector<fs::path> copy_files_job(const std::set<fs::path>& files, const fs::path& source, const fs::path& destination,
                                     job_progress_t& dialog)
{
    std::vector<std::pair<fs::path, std::string>> failures;
    std::int64_t k = 0;
    for (const auto& file : files) {
        // A false answer from update ends the loop before the next file is touched, so k counts
        // only the files attempted.
        if (!dialog.update(k, file.filename().string()))
            break;
        auto target = destination / file.lexically_relative(source);
        ensure_folder(target.parent_path());
        target = make_unique_path(target);
        boost::system::error_code ec;
        fs::copy_file(file, target, ec);
        if (ec)
            failures.emplace_back(file, ec.message());
        ++k;
    }
    const auto total = static_cast<std::int64_t>(files.size());
    std::vector<fs::path> failed;
    for (const auto& f : failures)
        failed.push_back(f.first);
    if (!failures.empty()) {
        job_message_box(wxString::FromUTF8(dialog.texts().files_not_copied) + failure_list(failures), wxString::FromUTF8(dialog.texts().error),
                        wxOK | wxICON_ERROR);
        // Failures take precedence, so even after a cancel the dialog ends with the failed word
        // rather than the cancelled one.
        dialog.update(total, dialog.texts().failed);
    } else {
        dialog.update(total, dialog.is_cancelled() ? dialog.texts().cancelled : dialog.texts().done);
    }
    return failed;
}

} // namespace app
