/*
 * Sends every shown text and path through the lossy UTF-8 decoder, so ill-formed bytes appear as
 * U+FFFD.
 */
#include "app/core/text/display_text.h"

#include "app/core/text/utf8_text.h"

namespace app {

wxString display_text(std::string_view bytes) { return wxString(decode_utf8_lossy(bytes)); }

wxString display_path(const boost::filesystem::path& path) { return display_text(path.native()); }

wxString display_path(const std::filesystem::path& path) { return display_text(path.native()); }

} // namespace app
