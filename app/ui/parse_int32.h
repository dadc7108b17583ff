#pragma once

// Typed numbers in the custom-value dialogs: the whole text must be one base-10 signed
// 32-bit integer (leading white space and a sign allowed, nothing after the digits).

#include <wx/string.h>

#include <optional>

namespace app {

// The number, or nothing when the text is empty, has no digit, has anything after the
// digits, or lies outside the 32-bit range.
std::optional<int> parse_int32(const wxString& text);

} // namespace app
