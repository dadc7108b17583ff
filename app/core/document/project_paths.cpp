/*
 * Gives a file name from a save dialog a default extension when it has none, and holds the
 * dialogs' wildcard strings for projects and scene exports.
 */
#include "app/core/document/project_paths.h"

#include "app/core/text/import_formats.h"

namespace app {

const wxString project_file_filter = case_blind_filter("Lumivex files (*.lxp)|*.lxp");
const wxString scenix_file_filter = case_blind_filter("Lumivex files (*.scenix)|*.scenix");

boost::filesystem::path with_default_extension(const boost::filesystem::path& file, const char* extension)
{
    const boost::filesystem::path name = file.filename();
    // An empty name, "." or ".." has no extension to add to; "scene" becomes "scene.lxp", while
    // "scene.txt" stays as typed.
    if (name.empty() || name == "." || name == ".." || name.has_extension())
        return file;
    boost::filesystem::path named = file;
    named += extension;
    return named;
}

} // namespace app
