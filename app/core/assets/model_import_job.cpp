/*
 * Runs a model import on a progress dialog and words its failure. model_extension gives the
 * lower-cased extension, which run_model_import_job checks against the supported list before
 * calling the importer. import_failure_message turns the importer's reason into the text shown
 * afterwards.
 */
#include "app/core/assets/model_import_job.h"

#include "app/core/jobs/job_message_box.h"
#include "app/core/text/file_failure_message.h"
#include "app/core/text/import_formats.h"

#include "scenix/import.h"

#include <wx/intl.h>

#include <boost/algorithm/string/case_conv.hpp>

#include <locale>

namespace app {

std::string model_extension(const boost::filesystem::path& file)
{
    return boost::algorithm::to_lower_copy(file.extension().string(), std::locale());
}

void run_model_import_job(const std::string& extension, const boost::filesystem::path& file, const plexo::iptr<scenix::i_scenix_t>& graph,
                          const import_update_cb_t& progress, std::uint64_t& count, plexo::iptr<scenix::i_asset_t>& result,
                          job_progress_t& dialog, std::string* reason)
{
    if (!model_import_extensions.count(extension)) {
        job_message_box(wxString::FromUTF8(dialog.texts().format_not_supported),
                        wxString::FromUTF8(dialog.texts().format_not_supported_caption), wxOK | wxICON_EXCLAMATION);
    } else {
        result = scenix::import_asset(graph, file.native(), progress, count, {}, reason);
    }
    // Both branches reach this line. A refused format ends with "Failed" unless `result` already
    // held an asset from before.
    dialog.update(100, result ? dialog.texts().done : dialog.texts().failed);
}

wxString import_failure_message(const boost::filesystem::path& file, const std::string& reason)
{
    if (reason.empty())
        return file_failure_message(_("Import Failed, format not supported"), file);
    const std::string own_start = "Import failed: " + file.string() + " could not be imported: ";
    // For file a.obj and reason "Import failed: a.obj could not be imported: bad face", only "bad
    // face" is passed on. Any other reason is passed whole.
    const bool names_file = reason.compare(0, own_start.size(), own_start) == 0;
    return file_failure_message(_("The model could not be imported."), file,
                                names_file ? std::string_view(reason).substr(own_start.size()) : std::string_view(reason));
}

} // namespace app
