#pragma once

// The file names of projects and scene exports as the save dialogs hand them over.

#include <wx/string.h>

#include <boost/filesystem/path.hpp>

namespace app {

// The file dialogs' wildcards. GTK matches patterns case-sensitively, so each also lists
// the upper-case form.
extern const wxString project_file_filter; // "Lumivex files (*.lxp)|*.lxp;*.LXP"
extern const wxString scenix_file_filter;  // "Lumivex files (*.scenix)|*.scenix;*.SCENIX"

// `file` with `extension` (".lxp") added when its name has none, as when the user types a
// bare name into a save dialog; a name with any extension is kept as typed.
boost::filesystem::path with_default_extension(const boost::filesystem::path& file, const char* extension);

} // namespace app
