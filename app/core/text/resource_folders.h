#pragma once

// The folders that resource files (icons, images, documents shipped with the program)
// are looked up in when a plain relative name does not exist in the working directory.
// Filled once at start-up by the folder registry, before any window exists, and only
// read afterwards; read it on the GUI thread.

#include <wx/string.h>

#include <vector>

namespace app {

// Empty until the folder registry has found the resource folder.
const std::vector<wxString>& resource_folders();
void set_resource_folders(std::vector<wxString> folders);

} // namespace app
