#pragma once

#include <wx/string.h>

namespace app {

// The whole text of `file`: a byte-order mark selects the encoding, otherwise UTF-8 (with
// wxConvAuto's fallback for bytes that are not). A missing or unreadable file gives "".
wxString read_text_file(const wxString& file);

} // namespace app
