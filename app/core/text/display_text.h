#pragma once

// Text from outside the program as the user is shown it: what a file holds, a reason given
// by the importer, a library or an exception, a name read from a model, a path. None of it
// need be UTF-8, and the toolkit's own conversions give an empty text for a single broken
// byte; here every ill-formed part shows as U+FFFD and the rest stays as it was.

#include <wx/string.h>

#include <boost/filesystem/path.hpp>

#include <filesystem>
#include <string_view>

namespace app {

wxString display_text(std::string_view bytes);

// For showing only: wherever a path is used as a path, its bytes stay as they are.
wxString display_path(const boost::filesystem::path& path);
wxString display_path(const std::filesystem::path& path);

} // namespace app
