#pragma once

// The job of the environment and background folder imports: copies image files found under
// a source folder into a library folder, keeping their sub-folders and never writing over a
// file that is there already.

#include "app/core/jobs/job_progress.h"

#include <boost/filesystem/path.hpp>

#include <set>
#include <vector>

namespace app {

// Copies each of `files` (found under `source`) to the same relative place under
// `destination`, creating folders as needed; a taken name gets "-1", "-2" ... before its
// extension. The dialog's range is the number of files; each file is reported with its
// name before it is copied, and a cancel stops before the next one (copies made stay).
// Files that could not be copied are named in an "Error" box, and the dialog then ends
// with "Failed"; otherwise with "Cancelled" or "Done". Returns the files not copied.
std::vector<boost::filesystem::path> copy_files_job(const std::set<boost::filesystem::path>& files, const boost::filesystem::path& source,
                                                    const boost::filesystem::path& destination, job_progress_t& dialog);

} // namespace app
