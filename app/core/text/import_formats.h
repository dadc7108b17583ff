#pragma once

// File-name extensions (dot included, compared by exact text) that the import operations
// take, and the wildcard of the model-import file dialog.

#include <wx/string.h>

#include <set>
#include <string>

namespace app {

// Images that the material import from texture sets takes (compared with wide file names).
extern const std::set<std::wstring> texture_image_extensions;
// Files kept by the import of materials from IES profiles.
extern const std::set<std::string> ies_import_extensions;
// Files kept by the background, environment and image-material folder imports.
extern const std::set<std::string> image_import_extensions;
// Models the import job reads; every other extension is refused as "Format not supported".
extern const std::set<std::string> model_import_extensions;

// The model-import dialog's wildcard. It offers eight formats more than
// model_import_extensions holds; choosing one of them ends in the import job's refusal.
extern const wxString model_import_filter;
// The wildcard of the dialogs that pick a texture for a material or hair parameter.
extern const wxString texture_file_filter;
// The package maker's wildcard.
extern const wxString asset_package_filter;

// `filter` for a file dialog whose patterns match case-sensitively (GTK's): every pattern
// gains its upper-case twin ("*.fbx" also "*.FBX"); the descriptions stay as they are.
wxString case_blind_filter(const wxString& filter);

} // namespace app
