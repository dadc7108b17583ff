#pragma once

// The job of a model import, run on the import's progress dialog: refuses the file types the
// importer does not read, else reads the file through the scene graph's importer.

#include "app/core/jobs/job_progress.h"

#include "scenix/node.h"
#include "scenix/scenix.h"

#include <wx/string.h>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>

namespace app {

// The extension that decides a model's format: from the last '.' of the file name, dot
// included, lower-cased with the program's locale; empty without one (also for "." and "..").
std::string model_extension(const boost::filesystem::path& file);

// An extension outside model_import_extensions shows "Format not supported" (from the job
// thread, through job_message_box) and leaves `result` as it was; otherwise `result` is the
// import (empty when it failed or was cancelled). A failed import's reason, as the importer
// gave it ("Import failed: <file> could not be imported: <reason>"), goes to the log and to
// `reason` when given. Ends the dialog with 100 and "Done" when `result` holds an asset,
// else "Failed".
void run_model_import_job(const std::string& extension, const boost::filesystem::path& file, const plexo::iptr<scenix::i_scenix_t>& graph,
                          const import_update_cb_t& progress, std::uint64_t& count, plexo::iptr<scenix::i_asset_t>& result,
                          job_progress_t& dialog, std::string* reason = nullptr);

// The text of the "Import Failed" box after a job that gave no model, naming the file: a
// refused format without a reason, else the importer's reason. The reason's own
// "Import failed: <file> could not be imported: " is left out, as the box names the file.
wxString import_failure_message(const boost::filesystem::path& file, const std::string& reason);

} // namespace app
