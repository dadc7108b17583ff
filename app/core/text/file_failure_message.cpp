/*
 * Builds the message from the headline and the file's display form, then the reason when there is
 * one.
 */
#include "app/core/text/file_failure_message.h"

#include "app/core/text/display_text.h"

namespace app {

wxString file_failure_message(const wxString& headline, const boost::filesystem::path& file, std::string_view reason)
{
    wxString text = headline + "\n\n" + display_path(file);
    // An empty reason adds no further line, so the text ends with the file.
    if (!reason.empty())
        text += "\n" + display_text(reason);
    return text;
}

} // namespace app
