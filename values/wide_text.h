#pragma once

// Wide texts on this platform are UTF-32 in 32-bit wchar_t; archives and the program's
// files hold them as UTF-16. These are the strict conversions between the forms.

#include <string>

namespace qv {

// Replaces `out` with `text` (up to its first NUL) in UTF-8. A text that is not well-formed
// (a character in the surrogate range or above U+10FFFF) gives an empty `out`.
void wide_to_utf8(const std::wstring& text, std::string& out);

// `text` as UTF-16 code units: characters above U+FFFF become surrogate pairs, every other
// character one unit. Throws std::range_error for a character above U+10FFFF, which UTF-16
// cannot hold.
std::u16string wide_to_utf16(const std::wstring& text);

// The inverse: a surrogate pair becomes one character; every other unit, an unpaired
// surrogate too, becomes the character of its own value, so no unit is lost.
std::wstring utf16_to_wide(const std::u16string& units);

// Appends the UTF-8 form of `c`, which must be a Unicode scalar value (no surrogate, at
// most U+10FFFF): callers check before they append.
void append_utf8(char32_t c, std::string& out);

} // namespace qv
