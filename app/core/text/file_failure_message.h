#pragma once

// The text of a box that reports a failure about one file: `headline`, a blank line, then
// the file and, when there is one, the reason, each on a line of its own. Whatever bytes
// the file's name and the reason hold, the text names the file.

#include <wx/string.h>

#include <boost/filesystem/path.hpp>

#include <string_view>

namespace app {

wxString file_failure_message(const wxString& headline, const boost::filesystem::path& file, std::string_view reason = {});

} // namespace app
