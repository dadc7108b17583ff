#pragma once

// Help > Online Help: which address it opens and which addresses it is allowed to open.

#include "plexo/any_map.h"

#include <string>

namespace app {

// The address of the online help shipped with this version; the setting "online help url"
// takes its place when it holds text, so the page can move without a new program.
extern const char* const default_online_help_address;

// The setting "online help url" when it is a non-empty text, else the default address.
std::string online_help_address(const plexo::any_map& settings);

// True for an address the web browser may be handed: "http://" or "https://" (in any
// case), then a host that does not start with '/', and no control characters. Anything
// else (a file, a "javascript:" or a local program's scheme) is refused, since the desktop
// opener would run whatever handles it.
bool is_web_address(const std::string& address);

} // namespace app
