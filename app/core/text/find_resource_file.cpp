#include "app/core/text/find_resource_file.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace app {

wxString find_resource_file(const wxString& path, const std::vector<wxString>& resource_folders)
{
    if (path.empty())
        return {};
    if (wxFileExists(path))
        return path;
    // An absolute path names one file only; joining it under a folder would name another.
    if (wxFileName(path).IsAbsolute())
        return {};
    for (const wxString& folder : resource_folders) {
        const wxString candidate = wxFileName(folder, wxEmptyString).GetPath(wxPATH_GET_SEPARATOR) + path;
        if (wxFileExists(candidate))
            return candidate;
    }
    return {};
}

} // namespace app
