#pragma once

// Resource files (icons, images, documents) are named relative to the resource folder,
// which start-up makes the working directory; a few live in further resource folders
// registered at start-up. A name is looked up at its plain path first, then under each
// of those folders in order.

#include <wx/string.h>

#include <vector>

namespace app {

// The path itself when a file exists there, else the first folder / path that names an
// existing file, else the empty string.
wxString find_resource_file(const wxString& path, const std::vector<wxString>& resource_folders);

} // namespace app
