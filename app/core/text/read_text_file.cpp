#include "app/core/text/read_text_file.h"

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/log.h>

namespace app {

wxString read_text_file(const wxString& file)
{
    wxLogNull quiet; // a missing file is an empty text, not an error box
    wxFFile in(file, "rb");
    wxString text;
    if (!in.IsOpened() || !in.ReadAll(&text, wxConvAuto()))
        return {};
    return text;
}

} // namespace app
